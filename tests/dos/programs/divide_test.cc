// DIVIDE.EXE: the 64-bit divisions the compiler leaves to the runtime.
#include "check.h"

namespace {

// Divides each row's pair at run time and compares quotient and remainder, then does one unsigned
// division. Signed division cuts toward zero and the remainder takes the dividend's sign: -17 / 5
// gives -3, remainder -2.
struct Case {
  const char* what;
  std::int64_t n, d, quotient, remainder;
};

}  // namespace

int main(int, char**) {
  const Case cases[] = {
      {"small", 17, 5, 3, 2},
      {"a user file's offset past 4 GiB", 0x1'2345'6789LL, 1052, 0x1'2345'6789LL / 1052,
       0x1'2345'6789LL % 1052},
      {"by one", 0x7FFF'FFFF'FFFF'FFFFLL, 1, 0x7FFF'FFFF'FFFF'FFFFLL, 0},
      {"negative dividend", -17, 5, -3, -2},
      {"negative divisor", 17, -5, -3, 2},
      {"both negative", -17, -5, 3, -2},
      {"divisor above 32 bits", 0x10'0000'0005LL, 0x1'0000'0000LL, 0x10, 5},
  };
  for (const Case& c : cases) {
    // Volatile, so that the division is not worked out at compile time.
    volatile std::int64_t n = c.n, d = c.d;
    dos_test::check(n / d == c.quotient && n % d == c.remainder, c.what);
  }
  volatile std::uint64_t big = 0xFFFF'FFFF'FFFF'FFFFULL, three = 3;
  dos_test::check(big / three == 0x5555'5555'5555'5555ULL && big % three == 0,
                  "unsigned, all 64 bits");
  return dos_test::summary();
}
