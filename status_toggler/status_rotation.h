// The second half of Ruskelby's run: the caller's prescan status moves one
// step round AM, PM, NO, is announced, logged and written back.
#pragma once

#include <string>
#include <string_view>

#include "caller_lookup.h"
#include "run_context.h"

namespace bbs {

struct Rotation {
  std::string_view console_message;
  std::string_view new_status;
};

// "AM" becomes "PM", "PM" becomes "NO", anything else "AM".
Rotation rotation_of(std::string_view status);

void rotate_prescan_status(const RunContext& context, CallerRecord& caller);

}  // namespace bbs
