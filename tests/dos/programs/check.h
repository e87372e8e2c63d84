// The checks of a DOS test program: a line on standard output for each,
// "ok WHAT" or "FAILED WHAT", then "checks: N failed: M"; main returns the
// number of failures, so that ERRORLEVEL says it too.
#pragma once

#include <cstdint>
#include <cstring>

#include "dos_calls.h"

namespace dos_test {

inline int failed = 0, checked = 0;

inline void say(const char* text) {
  std::uint16_t put;
  dos::write(dos::kStandardOutput, text, static_cast<std::uint16_t>(std::strlen(text)), &put);
}

inline void say_number(std::uint32_t n) {
  char digits[11];
  int at = 10;
  digits[at] = 0;
  do digits[--at] = static_cast<char>('0' + n % 10);
  while (n /= 10);
  say(digits + at);
}

inline void check(bool passed, const char* what) {
  ++checked;
  if (!passed) ++failed;
  say(passed ? "ok " : "FAILED ");
  say(what);
  say("\r\n");
}

inline int summary() {
  say("checks: ");
  say_number(static_cast<std::uint32_t>(checked));
  say(" failed: ");
  say_number(static_cast<std::uint32_t>(failed));
  say("\r\n");
  return failed;
}

}  // namespace dos_test
