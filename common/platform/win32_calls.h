// What the Windows services share: the most that one ReadFile or WriteFile
// call is asked to carry.
#pragma once

#include <cstddef>

namespace bbs {

constexpr std::size_t kLargestTransfer = 1u << 30;

}  // namespace bbs
