// numeric_value over any text: it always gives a number (never NaN), blanks
// before the text do not change it, and a letter that cannot continue a
// number changes nothing when put after it.
#include <cmath>
#include <string>

#include "fuzz_check.h"
#include "numeric_value.h"
#include "single.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string text(reinterpret_cast<const char*>(data), size);
  double value = bbs::numeric_value(text);
  FUZZ_CHECK(!std::isnan(value));
  FUZZ_CHECK(bbs::numeric_value(" \t\r\n" + text) == value);
  FUZZ_CHECK(bbs::numeric_value(text + "Z") == value);
  // As the argument and the node number are stored.
  float stored = bbs::to_single(value - 1);
  FUZZ_CHECK(!std::isnan(stored));
  return 0;
}
