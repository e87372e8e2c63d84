// strtod and strtol for the programs' numbers: the argument, WCNODEID, the
// numbers of the host files. Up to 19 significant digits are kept exactly;
// a number of 15 digits or fewer whose power of ten is within 22 reads
// correctly rounded (one exact operation on exact operands), a longer one
// through the 64-bit mantissa of the x87's extended precision, which may
// be one unit off in the last place.
#include <cstdint>

namespace {

bool is_digit(char c) {
  return c >= '0' && c <= '9';
}
bool is_blank(char c) {
  return c == ' ' || (c >= '\t' && c <= '\r');
}

long double power_of_ten(int n) {
  long double result = 1, square = 10;
  for (; n; n >>= 1, square *= square)
    if (n & 1) result *= square;
  return result;
}

constexpr double kExactPowers[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                   1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                   1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

}  // namespace

extern "C" {

double strtod(const char* text, char** end) {
  const char* p = text;
  while (is_blank(*p)) ++p;
  bool negative = *p == '-';
  if (*p == '-' || *p == '+') ++p;
  std::uint64_t mantissa = 0;
  int digits = 0, exponent = 0;
  bool any = false;
  for (; is_digit(*p); ++p, any = true) {
    if (digits < 19) {
      mantissa = mantissa * 10 + static_cast<unsigned>(*p - '0');
      if (mantissa) ++digits;
    } else {
      ++exponent;
    }
  }
  if (*p == '.') {
    for (++p; is_digit(*p); ++p, any = true) {
      if (digits < 19) {
        mantissa = mantissa * 10 + static_cast<unsigned>(*p - '0');
        if (mantissa) ++digits;
        --exponent;
      }
    }
  }
  if (!any) {
    if (end) *end = const_cast<char*>(text);
    return 0;
  }
  if (*p == 'e' || *p == 'E') {
    const char* mark = p++;
    bool down = *p == '-';
    if (*p == '-' || *p == '+') ++p;
    if (!is_digit(*p)) {
      p = mark;
    } else {
      int power = 0;
      for (; is_digit(*p); ++p)
        if (power < 100000) power = power * 10 + (*p - '0');
      exponent += down ? -power : power;
    }
  }
  if (end) *end = const_cast<char*>(p);
  double value;
  if (mantissa == 0) {
    value = 0;
  } else if (digits <= 15 && exponent >= -22 && exponent <= 22) {
    auto m = static_cast<double>(mantissa);
    value = exponent >= 0 ? m * kExactPowers[exponent] : m / kExactPowers[-exponent];
  } else if (exponent > 400) {
    value = 1.0 / 0.0;
  } else if (exponent < -400) {
    value = 0;
  } else {
    auto m = static_cast<long double>(mantissa);
    value = static_cast<double>(exponent >= 0 ? m * power_of_ten(exponent)
                                              : m / power_of_ten(-exponent));
  }
  return negative ? -value : value;
}

long strtol(const char* text, char** end, int base) {
  const char* p = text;
  while (is_blank(*p)) ++p;
  bool negative = *p == '-';
  if (*p == '-' || *p == '+') ++p;
  if (base == 0) base = 10;
  long value = 0;
  const char* first = p;
  for (;; ++p) {
    int digit = is_digit(*p) ? *p - '0' : (*p | 0x20) >= 'a' ? (*p | 0x20) - 'a' + 10 : 99;
    if (digit >= base) break;
    value = value * base + digit;
  }
  if (end) *end = const_cast<char*>(p == first ? text : p);
  return negative ? -value : value;
}

int atoi(const char* text) {
  return static_cast<int>(strtol(text, nullptr, 10));
}
}
