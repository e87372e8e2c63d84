/*
 * Checks the rounding on both sides of 50 hundredths, the carry past noon and midnight, and the
 * day-first date.
 */
#include "clock_text.h"

#include <gtest/gtest.h>

namespace bbs {
namespace {

TEST(ClockText, HundredthsRoundIntoTheSecondsAndTheCarryRunsOn) {
  EXPECT_EQ(clock_text({1993, 1, 1, 11, 59, 59, 49}), "11:59:59");
  EXPECT_EQ(clock_text({1993, 1, 1, 11, 59, 59, 50}), "12:00:00");
  EXPECT_EQ(clock_text({1993, 1, 1, 23, 59, 59, 50}), "24:00:00");
  EXPECT_EQ(date_text({2026, 12, 5, 0, 0, 0, 0}), "05-12-26");
}

}  // namespace
}  // namespace bbs
