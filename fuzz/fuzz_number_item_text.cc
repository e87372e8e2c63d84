// number_item_text of any single: a sign position and a trailing blank, at
// most seven significant digits that read back as the value, and whole
// counts in their plain digits.
#include <cmath>
#include <string>

#include "fuzz_check.h"
#include "number_text.h"
#include "numeric_value.h"

namespace {

int significant_digits(std::string_view digits) {
  int count = 0;
  bool started = false;
  for (char c : digits) {
    if (c == 'E') break;
    if (c < '0' || c > '9') continue;
    if (c != '0') started = true;
    if (started) ++count;
  }
  return count;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  bbs::fuzzing::Input in(data, size);
  float value = in.real();
  std::string text = bbs::number_item_text(value);

  FUZZ_CHECK(text.size() >= 3 && text.size() <= 15);
  FUZZ_CHECK(text.back() == ' ');
  if (!std::isfinite(value)) return 0;
  FUZZ_CHECK(text[0] == (value < 0 ? '-' : ' '));

  std::string digits = text.substr(1, text.size() - 2);
  FUZZ_CHECK(digits.find(' ') == std::string::npos);
  FUZZ_CHECK(significant_digits(digits) <= 7);
  double magnitude = std::fabs(static_cast<double>(value));
  double read_back = bbs::numeric_value(digits);
  FUZZ_CHECK(std::fabs(read_back - magnitude) <= magnitude * 5.0000001e-7);
  if (magnitude < 1e7 && magnitude == std::floor(magnitude)) {
    FUZZ_CHECK(digits == std::to_string(static_cast<long>(magnitude)));
  }
  return 0;
}
