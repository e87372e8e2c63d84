// The wait for a passing lock on a timer that moves only when the wait
// pauses: how often it tries, how long it pauses, where it gives up, and the
// operator's word that sets it.
#include "passing_lock.h"

#include <gtest/gtest.h>

#include <vector>

namespace bbs {
namespace {

// Nothing but pause() moves this clock, so the time gone equals the sum of the recorded pauses and
// the tests can expect exact figures.
class SteppedTimer : public WaitTimer {
 public:
  std::uint64_t now = 5000;  // anywhere: only differences count
  std::vector<std::uint32_t> pauses;
  std::uint64_t milliseconds() override { return now; }
  void pause(std::uint32_t milliseconds) override {
    pauses.push_back(milliseconds);
    now += milliseconds;
  }
};

// A lock that lets go after `held_for` attempts.
struct Holder {
  int held_for;
  int attempts = 0;
  // Counts before it compares: with held_for 5, attempts 1 to 5 are refused and the sixth
  // succeeds.
  FsError operator()() { return ++attempts > held_for ? FsError::None : FsError::ShareViolation; }
};

TEST(PassingLockWait, ALockThatLetsGoIsWaitedOutWithPausesThatGrow) {
  SteppedTimer timer;
  Holder holder{5};
  // Starts at a value other than 0, so the check below proves that the wait wrote it.
  std::uint32_t waited = 99;
  // PassingLockAttempt keeps only a pointer to the callable; the temporary from std::ref lives
  // until the call returns, which is long enough.
  EXPECT_EQ(wait_out_passing_lock(timer, 10000, std::ref(holder), &waited), FsError::None);
  EXPECT_EQ(holder.attempts, 6);
  EXPECT_EQ(timer.pauses, (std::vector<std::uint32_t>{10, 20, 40, 80, 160}));
  EXPECT_EQ(waited, 0u) << "a wait that got the file is no failure's";
}

TEST(PassingLockWait, ALockThatStaysEndsTheWaitAtTheDeadline) {
  SteppedTimer timer;
  Holder holder{1000000};
  std::uint32_t waited = 0;
  EXPECT_EQ(wait_out_passing_lock(timer, 2000, std::ref(holder), &waited), FsError::ShareViolation);
  std::uint64_t slept = 0;
  for (std::uint32_t pause : timer.pauses) {
    EXPECT_LE(pause, 250u);
    slept += pause;
  }
  EXPECT_EQ(slept, 2000u) << "the last pause ends at the deadline, not past it";
  EXPECT_EQ(waited, 2000u);
  // 10+20+40+80+160 = 310, then 250 each: seven more reach 2060, cut to 2000.
  EXPECT_EQ(holder.attempts, 1 + static_cast<int>(timer.pauses.size()));
  // The five doubling pauses and six of 250 make 1810, so the twelfth is cut to the 190 that are
  // left.
  EXPECT_EQ(timer.pauses.size(), 12u);
}

// A clock that a time-faking library holds still: the pauses count.
TEST(PassingLockWait, AClockThatStandsStillStillEndsTheWait) {
  // With this clock the measured difference stays 0, so only the wait's own sum of pauses can
  // reach the limit.
  struct StillTimer : WaitTimer {
    std::uint64_t milliseconds() override { return 42; }
    void pause(std::uint32_t) override {}
  } timer;
  Holder holder{1000000};
  std::uint32_t waited = 0;
  EXPECT_EQ(wait_out_passing_lock(timer, 1000, std::ref(holder), &waited), FsError::ShareViolation);
  EXPECT_EQ(waited, 1000u);
  // Pauses of 310 in all, then 250, 250 and 190, reach 1000 after eight, which makes nine
  // attempts; the bound is loose and only guards against a wait that spins.
  EXPECT_LT(holder.attempts, 20);
}

TEST(PassingLockWait, OtherOutcomesAndANoughtLimitEndAtOnce) {
  struct Case {
    FsError first;
    std::uint32_t limit;
  };
  // The first three cases end because the outcome is not ShareViolation, the last because a limit
  // of 0 allows no second attempt even for a held lock.
  for (Case c : {Case{FsError::None, 10000}, Case{FsError::AccessDenied, 10000},
                 Case{FsError::DiskFull, 10000}, Case{FsError::ShareViolation, 0}}) {
    SteppedTimer timer;
    int attempts = 0;
    std::uint32_t waited = 7;
    FsError got = wait_out_passing_lock(
        timer, c.limit,
        [&] {
          ++attempts;
          return c.first;
        },
        &waited);
    EXPECT_EQ(got, c.first);
    EXPECT_EQ(attempts, 1);
    EXPECT_TRUE(timer.pauses.empty());
    EXPECT_EQ(waited, 0u);
  }
}

// Two refusals cost pauses of 10 and 20, then the third attempt's AccessDenied comes back
// unchanged, long before the deadline.
TEST(PassingLockWait, AFailureOtherThanTheLockEndsTheWait) {
  SteppedTimer timer;
  int attempts = 0;
  std::uint32_t waited = 0;
  FsError got = wait_out_passing_lock(
      timer, 10000,
      [&] { return ++attempts < 3 ? FsError::ShareViolation : FsError::AccessDenied; }, &waited);
  EXPECT_EQ(got, FsError::AccessDenied);
  EXPECT_EQ(attempts, 3);
}

TEST(PassingLockWait, TheOperatorsWordIsWholeSeconds) {
  struct Case {
    const char* value;
    std::optional<std::uint32_t> milliseconds;
  };
  // Leading zeros are accepted within four characters. 3601 is one past the longest wait, and the
  // eleven digits are refused by their length before any sum could overflow.
  for (const Case& c :
       {Case{"0", 0u}, Case{"10", 10000u}, Case{"3600", 3600000u}, Case{"007", 7000u},
        Case{"3601", std::nullopt}, Case{"", std::nullopt}, Case{"1.5", std::nullopt},
        Case{"-1", std::nullopt}, Case{" 2", std::nullopt}, Case{"2s", std::nullopt},
        Case{"99999999999", std::nullopt}}) {
    EXPECT_EQ(lock_wait_from_word(c.value), c.milliseconds) << '"' << c.value << '"';
  }
}

TEST(PassingLockWait, TheStopLineSaysHowLongItWaited) {
  EXPECT_EQ(waited_words(0), "");
  EXPECT_EQ(waited_words(10000), " (still held after 10 s)");
  // Adding 500 before the division rounds to the nearest second: 2999 / 1000 gives 2, while 2500
  // ms would give 3.
  EXPECT_EQ(waited_words(2499), " (still held after 2 s)");
}

}  // namespace
}  // namespace bbs
