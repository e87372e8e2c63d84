// DOS's error codes as the seam's kinds of failure, with DOS's own words
// for each, for the operator's account.
#pragma once

#include <cstdint>

#include "failure.h"

namespace bbs {

FsError dos_error_kind(std::uint16_t code);
const char* dos_error_reason(std::uint16_t code);

}  // namespace bbs
