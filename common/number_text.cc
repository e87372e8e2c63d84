/*
 * Turns a single-precision number into text of at most seven significant digits, with a sign
 * column in front and a space behind. The magnitude is first reduced to decimal digits and a power
 * of ten, from which either a plain or an exponent form is laid out. The sign is handled apart
 * from the digits.
 */
#include "number_text.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace bbs {

namespace {

constexpr int kSignificant = 7;

// The point belongs after the first digit: 12.5 is "125" with exponent 1.
struct Decimal {
  std::string digits;  // significant digits, no trailing zeros; "0" for zero
  int exponent = 0;    // power of ten of the first digit
};

// The magnitude to seven significant digits, a half at the eighth rounded up.
Decimal seven_digits(double magnitude) {
  char exact[64];
  // The exact decimal expansion of a single needs far fewer digits than this.
  std::snprintf(exact, sizeof exact, "%.30e", magnitude);
  std::string mantissa;
  const char* p = exact;
  for (; *p && *p != 'e'; ++p)
    if (*p != '.') mantissa += *p;
  int exponent = std::atoi(p + 1);
  std::string kept = mantissa.substr(0, kSignificant);
  // Rounding works on the decimal digits, carrying leftwards through nines.
  if (mantissa[kSignificant] >= '5') {
    int i = kSignificant - 1;
    while (i >= 0 && kept[i] == '9') kept[i--] = '0';
    // All seven were nines: the single nearest 1E+11 is 99999997952, which becomes 1000000 with
    // the exponent raised from 10 to 11.
    if (i < 0) {
      kept.insert(kept.begin(), '1');
      kept.pop_back();
      ++exponent;
    } else {
      ++kept[i];
    }
  }
  while (kept.size() > 1 && kept.back() == '0') kept.pop_back();
  return {kept, exponent};
}

std::string plain_form(const Decimal& d) {
  int before_point = d.exponent + 1;
  // No zero precedes the point: 0.05 has digits "5" and exponent -2, giving ".05".
  if (before_point <= 0) return "." + std::string(-before_point, '0') + d.digits;
  std::string integer = d.digits.substr(0, std::min<std::size_t>(before_point, d.digits.size()));
  // Restores the stripped zeros: "12" with exponent 3 becomes "1200".
  integer.append(before_point - integer.size(), '0');
  std::string fraction =
      static_cast<int>(d.digits.size()) > before_point ? d.digits.substr(before_point) : "";
  return fraction.empty() ? integer : integer + "." + fraction;
}

std::string exponent_form(const Decimal& d) {
  std::string text = d.digits.substr(0, 1);
  if (d.digits.size() > 1) text += "." + d.digits.substr(1);
  char exponent[16];
  std::snprintf(exponent, sizeof exponent, "E%c%02d", d.exponent < 0 ? '-' : '+',
                std::abs(d.exponent));
  return text + exponent;
}

std::string digits_of(float value) {
  if (std::isnan(value)) return "NaN";
  if (std::isinf(value)) return "INF";
  if (value == 0) return "0";
  Decimal d = seven_digits(std::fabs(static_cast<double>(value)));
  int last_power = d.exponent - static_cast<int>(d.digits.size() - 1);
  // 1E-7 still prints as .0000001, but 1.5E-7 ends at power -8 and prints as 1.5E-07; 10000000
  // needs eight places and prints as 1E+07.
  bool plain = last_power >= -7 && last_power <= 7 && d.exponent + 1 <= kSignificant;
  return plain ? plain_form(d) : exponent_form(d);
}

}  // namespace

std::string number_item_text(float value) {
  // Negative zero gets the blank, not a minus.
  std::string sign = std::signbit(value) && value != 0 ? "-" : " ";
  return sign + digits_of(value) + " ";
}

}  // namespace bbs
