// The exact decimal expansion of exact_decimal.h: the integer mantissa
// multiplied by 2 (for positive powers) or by 5 (for negative ones, the
// point moved one place for each) in limbs of four decimal digits, with
// 32-bit arithmetic only.
#include "exact_decimal.h"

#include <cstdint>
#include <cstring>

namespace dos {

namespace {

constexpr std::uint32_t kBase = 10000;

// Least significant limb first; 5^1074 times a 53-bit mantissa has 767 digits.
struct Big {
  std::uint16_t limbs[200];
  int used = 0;
};

void multiply(Big& n, std::uint32_t factor, std::uint32_t add = 0) {
  std::uint32_t carry = add;
  for (int i = 0; i < n.used; ++i) {
    std::uint32_t product = n.limbs[i] * factor + carry;
    n.limbs[i] = static_cast<std::uint16_t>(product % kBase);
    carry = product / kBase;
  }
  for (; carry; carry /= kBase) n.limbs[n.used++] = static_cast<std::uint16_t>(carry % kBase);
}

// The factor to the power, in steps whose products stay in 32 bits.
void multiply_by_power(Big& n, std::uint32_t factor, int power, std::uint32_t step_factor,
                       int step) {
  for (; power >= step; power -= step) multiply(n, step_factor);
  for (; power > 0; --power) multiply(n, factor);
}

void exact_decimal(double value, DecimalDigits* d) {
  std::uint64_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  int biased = static_cast<int>((bits >> 52) & 0x7FF);
  std::uint64_t mantissa = bits & ((std::uint64_t{1} << 52) - 1);
  if (biased) mantissa |= std::uint64_t{1} << 52;
  int power = (biased ? biased : 1) - 1075;  // value = mantissa * 2^power
  // The 53-bit mantissa by halves: high * 2^26 + low.
  Big n;
  multiply(n, 1, static_cast<std::uint32_t>(mantissa >> 26));
  multiply(n, 1u << 13);
  multiply(n, 1u << 13, static_cast<std::uint32_t>(mantissa & ((1u << 26) - 1)));
  int point = 0;  // value = n * 10^-point
  if (power >= 0) {
    multiply_by_power(n, 2, power, 1u << 13, 13);
  } else {
    multiply_by_power(n, 5, -power, 390625, 8);  // m / 2^k = m * 5^k / 10^k
    point = -power;
  }
  d->count = 0;
  for (int i = n.used - 1; i >= 0; --i) {
    for (std::uint32_t unit = 1000; unit; unit /= 10) {
      char digit = static_cast<char>('0' + n.limbs[i] / unit % 10);
      if (d->count || digit != '0') d->digits[d->count++] = digit;
    }
  }
  d->exponent = d->count - 1 - point;
}

}  // namespace

void rounded_decimal(double value, int count, DecimalDigits* d) {
  if (value == 0) {
    std::memset(d->digits, '0', static_cast<std::size_t>(count));
    d->count = count;
    d->exponent = 0;
    return;
  }
  exact_decimal(value, d);
  int kept = d->count;
  if (kept > count) {
    bool above_half = false;
    for (int i = count + 1; i < kept; ++i) above_half = above_half || d->digits[i] != '0';
    char first = d->digits[count];
    bool up = first > '5' || (first == '5' && (above_half || (d->digits[count - 1] - '0') % 2));
    if (up) {
      int i = count - 1;
      while (i >= 0 && d->digits[i] == '9') d->digits[i--] = '0';
      if (i < 0) {
        d->digits[0] = '1';
        ++d->exponent;
      } else {
        ++d->digits[i];
      }
    }
  }
  for (int i = kept; i < count; ++i) d->digits[i] = '0';
  d->count = count;
}

}  // namespace dos
