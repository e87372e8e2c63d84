// The one table from Windows error codes to the kinds of failure that the
// programs report.
#pragma once

#include <cstdint>

#include "failure.h"

namespace bbs {

// `code` is a value of GetLastError.
FsError win32_error_kind(std::uint32_t code);

}  // namespace bbs
