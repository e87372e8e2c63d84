// NUMBERS.EXE: the C library's numbers as the runtime gives them: snprintf's
// formats (the digits of %.Ne as the exact value's, rounded half to even),
// strtod and strtol, the x87's floor and rounding, ldexp and frexp, and the
// 64-bit shifts. The texts expected are what the host's C library prints.
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "check.h"

namespace {

// Through a volatile pointer, so that the compiler calls the runtime's
// functions rather than working the results out itself.
template <typename F>
F* opaque(F* f) {
  // Reading the pointer back through a volatile hides its target, so the call cannot be replaced
  // by a result known beforehand.
  F* volatile p = f;
  return p;
}

bool same_text(const char* a, const char* b) {
  // Lengths go first: a mere prefix does not pass, and memcmp stays within both texts.
  return std::strlen(a) == std::strlen(b) && std::memcmp(a, b, std::strlen(a)) == 0;
}

void formats() {
  auto format = opaque(&std::snprintf);
  char text[64];
  format(text, sizeof text, "%02d:%02d:%02d", 9, 5, 0);
  dos_test::check(same_text(text, "09:05:00"), "%02d");
  format(text, sizeof text, "%04X:%04X", 5u, 0xABCDu);
  dos_test::check(same_text(text, "0005:ABCD"), "%04X");
  format(text, sizeof text, "\\x%02X", 7u);
  dos_test::check(same_text(text, "\\x07"), "%02X after text");
  format(text, sizeof text, "%d %05d %u", -42, -42, 4294967295u);
  dos_test::check(same_text(text, "-42 -0042 4294967295"), "%d, %05d and %u");
  format(text, sizeof text, "%c%s", 'R', "uskelby");
  dos_test::check(same_text(text, "Ruskelby"), "%c and %s");
  // Room for 4 holds three digits and the closing zero, yet the result is 5, the length the whole
  // number would have had.
  int length = format(text, 4, "%d", 12345);
  dos_test::check(length == 5 && same_text(text, "123"), "cut at the room, counted whole");

  struct Exponent {
    double value;
    const char* format;
    const char* text;
  };
  // The long rows need the double's exact value: 0.1 is stored slightly above a tenth, which shows
  // from the 18th significant digit. 5e-324 is the smallest subnormal, nearer 4.94066e-324, and
  // prints so.
  const Exponent cases[] = {
      {0.1, "%.30e", "1.000000000000000055511151231258e-01"},
      {870.66668701171875, "%.30e", "8.706666870117187500000000000000e+02"},
      {16777217.0, "%.30e", "1.677721700000000000000000000000e+07"},
      {0.0, "%.30e", "0.000000000000000000000000000000e+00"},
      {1e300, "%.30e", "1.000000000000000052504760255204e+300"},
      {1.125, "%.2e", "1.12e+00"},  // a true half: to even
      {1.135, "%.2e", "1.14e+00"},  // just above the half
      {9.995, "%.2e", "9.99e+00"},  // just below it
      {5e-324, "%.5e", "4.94066e-324"},
      {-123456789.0, "%.6e", "-1.234568e+08"},
  };
  // All rows make one check, passed only when every row matches; a row that fails prints the text
  // it got beside the one wanted.
  int good = 0;
  for (const Exponent& c : cases) {
    format(text, sizeof text, c.format, c.value);
    if (same_text(text, c.text)) {
      ++good;
    } else {
      dos_test::say(text);
      dos_test::say(" is not ");
      dos_test::say(c.text);
      dos_test::say("\r\n");
    }
  }
  dos_test::check(good == sizeof cases / sizeof cases[0], "%.Ne, exact digits rounded");
}

void readings() {
  auto read_double = opaque(&std::strtod);
  char* end = nullptr;
  const char* text = "  2.5x";
  // Two blanks are skipped and three characters read, so end stands on the x at index 5.
  dos_test::check(read_double(text, &end) == 2.5 && end == text + 5, "strtod stops at the end");
  dos_test::check(read_double("-0.75", nullptr) == -0.75 && read_double(".5", nullptr) == 0.5,
                  "strtod signs and a bare point");
  double tenth = read_double("0.1", nullptr);
  dos_test::check(tenth == 0.1, "strtod rounds 0.1 correctly");
  // An e without digits is no exponent: the number is 1 and end stays on the e.
  text = "1e";
  dos_test::check(
      read_double(text, &end) == 1 && end == text + 1 && read_double("1E3", nullptr) == 1000,
      "strtod exponents, a bare e left");
  text = "x";
  // With nothing to convert, end goes back to the start of the text; that is what tells this 0
  // from a real one.
  dos_test::check(read_double(text, &end) == 0 && end == text, "strtod of no number");
  // Too large gives infinity, which passes as above 1e308; too small gives 0.
  dos_test::check(read_double("1e400", nullptr) > 1e308 && read_double("1e-400", nullptr) == 0,
                  "strtod out of range");
  auto read_long = opaque(&std::strtol);
  text = " -7";
  // The blank and the sign count towards end, hence 3. In base 10 the second text stops at its a.
  dos_test::check(
      read_long(text, &end, 10) == -7 && end == text + 3 && read_long("12abc", &end, 10) == 12,
      "strtol");
  dos_test::check(read_long("1F", nullptr, 16) == 31, "strtol in base 16");
}

void arithmetic() {
  auto round_down = opaque(static_cast<double (*)(double)>(&std::floor));
  // Floor goes down, not toward zero: -2.5 gives -3, while a whole number stays as it is.
  dos_test::check(round_down(2.5) == 2 && round_down(-2.5) == -3 && round_down(-3) == -3, "floor");
  auto round_down_long = opaque(&floorl);
  dos_test::check(round_down_long(16777216.5L) == 16777216 && round_down_long(-0.5L) == -1,
                  "floorl");
  auto nearest = opaque(&nearbyintl);
  // Holds in the default rounding mode: 2.5 goes down to 2 and 3.5 up to 4, both even.
  dos_test::check(
      nearest(2.5L) == 2 && nearest(3.5L) == 4 && nearest(-2.5L) == -2 && nearest(2.25L) == 2,
      "nearbyintl, ties to even");
  auto scale = opaque(static_cast<double (*)(double, int)>(&std::ldexp));
  // 3 times 2 to the 4th is 48; 2 to the -1074 is the smallest subnormal, which must not be lost
  // as 0.
  dos_test::check(scale(3, 4) == 48 && scale(1, -1074) == 5e-324, "ldexp");
  auto split = opaque(static_cast<double (*)(double, int*)>(&std::frexp));
  int power = 0;
  double fraction = split(48, &power);
  // Kept before the second split overwrites fraction and power. 48 is 0.75 times 2 to the 6th.
  bool normal = fraction == 0.75 && power == 6;
  fraction = split(5e-324, &power);
  // The fraction is brought to at least 0.5 even for a subnormal: 2 to the -1074 is 0.5 times 2 to
  // the -1073.
  dos_test::check(normal && fraction == 0.5 && power == -1073, "frexp, a subnormal too");
}

void shifts() {
  // Volatile values and counts keep the shifts for run time. Counts lie on both sides of 32, where
  // a shift made of two 32-bit halves has to change its way of working.
  volatile std::uint64_t one = 1, high = 0x8000'0000'0000'0000ULL;
  volatile std::int64_t negative = -0x1'0000'0000LL;
  volatile int by40 = 40, by33 = 33, by4 = 4, by63 = 63;
  dos_test::check((one << by40) == 0x100'0000'0000ULL && (one << by4) == 16, "64-bit left shift");
  // Bit 63 moved by 33 lands on bit 30, in the low half; moved by 4 it stays in the high half,
  // with zeros coming in above.
  dos_test::check((high >> by33) == 0x4000'0000ULL && (high >> by4) == 0x0800'0000'0000'0000ULL,
                  "64-bit right shift");
  // The sign bit fills in from above, so a shift by 63 leaves -1.
  dos_test::check((negative >> by4) == -0x1000'0000LL && (negative >> by63) == -1,
                  "64-bit arithmetic right shift");
}

}  // namespace

int main(int, char**) {
  formats();
  readings();
  arithmetic();
  shifts();
  return dos_test::summary();
}
