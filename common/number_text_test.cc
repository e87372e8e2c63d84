/*
 * Pins the exact text of a number item in one table: each row pairs a float with its text, and a
 * single parameterized test compares the two as strings, so a missing or extra blank fails too.
 */
#include "number_text.h"

#include <gtest/gtest.h>

namespace bbs {
namespace {

struct Case {
  float value;
  const char* text;
};
void PrintTo(const Case& c, std::ostream* os) {
  *os << c.value;
}

class NumberItemText : public ::testing::TestWithParam<Case> {};

TEST_P(NumberItemText, SignDigitsAndOneBlank) {
  EXPECT_EQ(number_item_text(GetParam().value), GetParam().text) << GetParam().value;
}

// Zero and above have a blank where the minus would stand, and a fraction has no zero before its
// point. The digits needed decide the notation, not size alone: 1e-7 fits as .0000001, while
// 1.25e-7 would need nine decimals and becomes 1.25E-07.
INSTANTIATE_TEST_SUITE_P(
    Values, NumberItemText,
    ::testing::Values(Case{0, " 0 "}, Case{1, " 1 "}, Case{3, " 3 "}, Case{9, " 9 "},
                      Case{10, " 10 "}, Case{12, " 12 "}, Case{123, " 123 "}, Case{-2, "-2 "},
                      Case{0.5f, " .5 "}, Case{0.05f, " .05 "}, Case{1e8f, " 1E+08 "},
                      Case{1e-8f, " 1E-08 "}, Case{0.1f, " .1 "}, Case{1e7f, " 1E+07 "},
                      Case{1e6f, " 1000000 "}, Case{1234567.f, " 1234567 "},
                      // A half at the eighth digit goes up, whatever the digit before it.
                      Case{1234567.5f, " 1234568 "}, Case{1234568.5f, " 1234569 "},
                      Case{9999999.5f, " 1E+07 "}, Case{16777216.f, " 1.677722E+07 "},
                      Case{1e-7f, " .0000001 "}, Case{-0.25f, "-.25 "},
                      Case{870.66669f, " 870.6667 "}, Case{1.5e-5f, " .000015 "},
                      Case{1.25e-7f, " 1.25E-07 "}, Case{-1e10f, "-1E+10 "}));

}  // namespace
}  // namespace bbs
