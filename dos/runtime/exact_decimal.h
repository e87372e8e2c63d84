// The exact decimal digits of a double, for printf's %e: a double is an
// integer times a power of two, and its expansion ends after as many digits
// as that power, so a big number in base 10 000 holds it whole.
#pragma once

namespace dos {

struct DecimalDigits {
  // Every significant digit (768 at most), no leading zero; "0" for zero.
  char digits[800];
  int count = 0;
  int exponent = 0;  // the power of ten of the first digit
};

// For a finite value of 0 or more, rounded to `count` digits (at most 40),
// the exact half to even, as printf rounds.
void rounded_decimal(double value, int count, DecimalDigits* d);

}  // namespace dos
