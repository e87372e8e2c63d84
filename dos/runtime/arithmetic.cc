// The C library's arithmetic that the programs' numbers use: fabs, floor,
// frexp, ldexp and, for the x87's extended precision, nearbyintl and floorl
// (the C++ library's std::nearbyint and std::floor of long double), with abs,
// toupper and tolower.
// The x87 rounds to the nearest, ties to even, in its default mode.
#include <cstdint>
#include <cstring>

extern "C" {

int abs(int n) {
  return n < 0 ? -n : n;
}

double fabs(double x) {
  return __builtin_fabs(x);
}

long double nearbyintl(long double x) {
  asm("frndint" : "+t"(x));
  return x;
}

double nearbyint(double x) {
  return static_cast<double>(nearbyintl(x));
}

long double floorl(long double x) {
  long double r = nearbyintl(x);
  return r > x ? r - 1 : r;
}

double floor(double x) {
  return static_cast<double>(floorl(x));
}

// x times 2 to the power, by the x87's FSCALE; one rounding to double.
double ldexp(double x, int power) {
  long double result = x;
  long double scale = power;
  asm("fscale" : "+t"(result) : "u"(scale));
  return static_cast<double>(result);
}

double frexp(double x, int* power) {
  *power = 0;
  if (x == 0 || x != x || x - x != 0) return x;  // zero, NaN, infinity
  std::uint64_t bits;
  std::memcpy(&bits, &x, sizeof bits);
  if (((bits >> 52) & 0x7FF) == 0) {  // subnormal: made normal first
    x *= 18014398509481984.0;         // 2^54
    std::memcpy(&bits, &x, sizeof bits);
    *power = -54;
  }
  *power += static_cast<int>((bits >> 52) & 0x7FF) - 1022;
  bits = (bits & ~(std::uint64_t{0x7FF} << 52)) | (std::uint64_t{1022} << 52);
  std::memcpy(&x, &bits, sizeof bits);
  return x;
}

int toupper(int c) {
  return c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c;
}

int tolower(int c) {
  return c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c;
}
}
