// WAIT.EXE: the timer of the wait for another program's hold on the BIOS's
// clock ticks, and the wait on it: pauses as long as asked, a count that
// runs on across midnight (the tick count set just before it and then past
// it), and a wait
// that gives up at its limit or ends when the hold does.
#include "check.h"
#include "far_memory.h"
#include "passing_lock.h"

namespace {

constexpr std::uint32_t kTicksPerDay = 0x1800B0;

std::uint32_t ticks_now() {
  std::uint32_t ticks = 0;
  dos::copy_from_far(0x40, 0x6C, &ticks, sizeof ticks);
  return ticks;
}

// The BIOS's count set `ticks` before midnight, right after a tick, so
// that none comes between the write and the reading.
void before_midnight(std::uint32_t ticks) {
  std::uint32_t start = ticks_now();
  while (ticks_now() == start) {
  }
  std::uint32_t near = kTicksPerDay - ticks;
  dos::copy_to_far(0x40, 0x6C, &near, sizeof near);
}

// A tick is 55 ms as the timer counts: a pause ends on the first tick past
// its time.
bool about(std::uint64_t gone, std::uint32_t wanted) {
  return gone >= wanted && gone <= wanted + 2 * 55;
}

void pauses() {
  bbs::HostWaitTimer timer;
  std::uint64_t start = timer.milliseconds();
  timer.pause(500);
  dos_test::check(about(timer.milliseconds() - start, 500), "a pause of half a second");
  start = timer.milliseconds();
  timer.pause(10);
  dos_test::check(about(timer.milliseconds() - start, 10), "a pause shorter than a tick");
}

// DOSBox's BIOS counts on past a day's ticks; a real BIOS starts again from
// 0 at midnight, which the test does for it.
void midnight(std::uint32_t ticks_after) {
  dos::copy_to_far(0x40, 0x6C, &ticks_after, sizeof ticks_after);
}

void across_midnight() {
  before_midnight(5);
  bbs::HostWaitTimer timer;
  std::uint64_t start = timer.milliseconds();
  midnight(2);
  std::uint64_t gone = timer.milliseconds() - start;
  dos_test::check(gone >= 7 * 55 && gone <= 8 * 55, "the count runs on across midnight");
}

void waits() {
  before_midnight(3);
  bbs::HostWaitTimer timer;
  int attempts = 0;
  std::uint32_t waited = 0;
  bbs::FsError error = bbs::wait_out_passing_lock(
      timer, 1000,
      [&] {
        if (++attempts == 2) midnight(0);
        return bbs::FsError::ShareViolation;
      },
      &waited);
  dos_test::check(error == bbs::FsError::ShareViolation && about(waited, 1000) && attempts > 3,
                  "a hold past midnight is waited for its limit, then given up");

  bbs::HostWaitTimer clock;
  std::uint64_t until = clock.milliseconds() + 600;
  error = bbs::wait_out_passing_lock(
      timer, 10000,
      [&] {
        return clock.milliseconds() < until ? bbs::FsError::ShareViolation : bbs::FsError::None;
      },
      &waited);
  dos_test::check(error == bbs::FsError::None && waited == 0 && clock.milliseconds() < until + 300,
                  "a hold that lets go is waited out soon after");
}

}  // namespace

int main(int, char**) {
  pauses();
  across_midnight();
  waits();
  return dos_test::summary();
}
