// The second half of Ruskelby's run: the caller's prescan status moves one
// step round AM, PM, NO, is announced, logged and written back.
#pragma once

#include <string>
#include <string_view>

#include "run_context.h"
#include "user_file.h"

namespace bbs {

struct Rotation {
  std::string_view console_message;
  std::string_view new_status;
};

// "AM" becomes "PM", "PM" becomes "NO", anything else "AM".
Rotation rotation_of(std::string_view status);

// The status of user record `record` moved on; the user file is closed once
// the new status is in it.
void rotate_prescan_status(const RunContext& context, UserFile& user_file, double record);

}  // namespace bbs
