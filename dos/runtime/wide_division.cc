// The 64-bit divisions that the compiler calls on a 32-bit processor
// (__udivdi3, __umoddi3, __divdi3, __moddi3): file offsets are 64-bit in the
// common code. Shift and subtract, one bit a step. With them the shifts by a
// variable count that -Oz leaves to calls (__ashldi3, __lshrdi3, __ashrdi3),
// made of 32-bit halves so that none calls itself.
#include <cstdint>

namespace {

std::uint64_t divide(std::uint64_t n, std::uint64_t d, std::uint64_t* remainder) {
  std::uint64_t quotient = 0, rest = 0;
  for (int bit = 63; bit >= 0; --bit) {
    rest = (rest << 1) | ((n >> bit) & 1);
    if (rest >= d) {
      rest -= d;
      quotient |= std::uint64_t{1} << bit;
    }
  }
  *remainder = rest;
  return quotient;
}

std::uint64_t magnitude(std::int64_t v) {
  return v < 0 ? ~static_cast<std::uint64_t>(v) + 1 : static_cast<std::uint64_t>(v);
}

}  // namespace

extern "C" {

std::uint64_t __ashldi3(std::uint64_t n, int count) {
  auto low = static_cast<std::uint32_t>(n), high = static_cast<std::uint32_t>(n >> 32);
  if (count >= 32) {
    high = low << (count - 32);
    low = 0;
  } else if (count > 0) {
    high = (high << count) | (low >> (32 - count));
    low <<= count;
  }
  return (static_cast<std::uint64_t>(high) << 32) | low;
}

std::uint64_t __lshrdi3(std::uint64_t n, int count) {
  auto low = static_cast<std::uint32_t>(n), high = static_cast<std::uint32_t>(n >> 32);
  if (count >= 32) {
    low = high >> (count - 32);
    high = 0;
  } else if (count > 0) {
    low = (low >> count) | (high << (32 - count));
    high >>= count;
  }
  return (static_cast<std::uint64_t>(high) << 32) | low;
}

std::int64_t __ashrdi3(std::int64_t n, int count) {
  auto low = static_cast<std::uint32_t>(n);
  auto high = static_cast<std::int32_t>(static_cast<std::uint64_t>(n) >> 32);
  if (count >= 32) {
    low = static_cast<std::uint32_t>(high >> (count - 32));
    high >>= 31;
  } else if (count > 0) {
    low = (low >> count) | (static_cast<std::uint32_t>(high) << (32 - count));
    high >>= count;
  }
  return static_cast<std::int64_t>(
      (static_cast<std::uint64_t>(static_cast<std::uint32_t>(high)) << 32) | low);
}

std::uint64_t __udivdi3(std::uint64_t n, std::uint64_t d) {
  std::uint64_t rest;
  return divide(n, d, &rest);
}

std::uint64_t __umoddi3(std::uint64_t n, std::uint64_t d) {
  std::uint64_t rest;
  divide(n, d, &rest);
  return rest;
}

std::int64_t __divdi3(std::int64_t n, std::int64_t d) {
  std::uint64_t rest;
  std::uint64_t q = divide(magnitude(n), magnitude(d), &rest);
  return (n < 0) != (d < 0) ? -static_cast<std::int64_t>(q) : static_cast<std::int64_t>(q);
}

std::int64_t __moddi3(std::int64_t n, std::int64_t d) {
  std::uint64_t rest;
  divide(magnitude(n), magnitude(d), &rest);
  return n < 0 ? -static_cast<std::int64_t>(rest) : static_cast<std::int64_t>(rest);
}
}
