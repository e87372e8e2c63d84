/*
 * Checks numeric_value in two ways: a table of short texts with the value each must give, and a
 * separate test for numbers beyond the range of a double, where only the kind of result or its
 * sign is checked.
 */
#include "numeric_value.h"

#include <gtest/gtest.h>

#include <cmath>

namespace bbs {
namespace {

struct Case {
  const char* text;
  double value;
};
void PrintTo(const Case& c, std::ostream* os) {
  *os << '"' << c.text << '"';
}

class NumericValue : public ::testing::TestWithParam<Case> {};

TEST_P(NumericValue, ReadsTheNumberAtTheStart) {
  EXPECT_DOUBLE_EQ(numeric_value(GetParam().text), GetParam().value) << GetParam().text;
}

// Many rows show where reading stops. "1E+" gives 1 because an exponent without digits is dropped
// whole, ".5.5" ends at its second point, and "&18" gives 1 because 8 is no octal digit.
INSTANTIATE_TEST_SUITE_P(
    Texts, NumericValue,
    ::testing::Values(Case{"2", 2}, Case{"1.5", 1.5}, Case{"1 2", 12}, Case{"2A", 2}, Case{"A2", 0},
                      Case{"", 0}, Case{"1E0", 1}, Case{"2.0", 2}, Case{"   2", 2},
                      Case{"\t\r\n7", 7}, Case{"-3", -3}, Case{"+.5", 0.5}, Case{".5.5", 0.5},
                      Case{".", 0}, Case{"-", 0}, Case{"1D2", 100}, Case{"1e-1", 0.1},
                      Case{"1E", 1}, Case{"1E+", 1}, Case{"1 E 2", 100}, Case{"&H1F", 31},
                      Case{"&h1f", 31}, Case{"&O17", 15}, Case{"&17", 15}, Case{"&18", 1},
                      Case{"&", 0}, Case{"&HZ", 0}, Case{"12abc", 12},
                      // Blanks end a number in another base, and "&" takes none
                      // after it.
                      Case{"&H1 0", 1}, Case{"&H 1", 0}, Case{"&1 0", 1}, Case{"&O1\t7", 1},
                      Case{"& H1", 0}, Case{"  &H1F", 31}));

TEST(NumericValueLimits, HugeNumbersGiveInfinityNotUndefinedBehaviour) {
  EXPECT_TRUE(std::isinf(numeric_value("1E400")));
  EXPECT_LT(numeric_value("-1E400"), 0);
  EXPECT_EQ(numeric_value("1E-400"), 0);
  // 400 digits F come to about 2 to the power 1600, past the largest double, so the sum reaches
  // infinity on the way and stays there.
  double hex = numeric_value("&H" + std::string(400, 'F'));
  EXPECT_TRUE(std::isinf(hex) || hex > 1e300);
}

}  // namespace
}  // namespace bbs
