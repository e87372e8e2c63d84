// The timer of the waits on DOS: the BIOS's count of clock ticks since
// midnight (40h:6Ch), some 18.2 a second, which starts again from 0 at
// midnight; a wait of at most an hour meets that once at most, and the
// ticks from the last reading to the end of the day count on.
#include "dos_calls.h"
#include "far_memory.h"
#include "passing_lock.h"

namespace bbs {

namespace {

// The ticks of one day, after which the BIOS counts from 0 again.
constexpr std::uint32_t kTicksPerDay = 0x1800B0;
// A tick is 54.9 ms; counted as 55, a wait of ten seconds comes out 10 ms long.
constexpr std::uint32_t kTickMilliseconds = 55;

std::uint32_t clock_ticks() {
  std::uint32_t ticks = 0;
  dos::copy_from_far(0x40, 0x6C, &ticks, sizeof ticks);
  return ticks;
}

}  // namespace

// Counted in ticks from the first reading of this timer.
std::uint64_t HostWaitTimer::milliseconds() {
  std::uint32_t now = clock_ticks();
  if (!ticks.started) {
    ticks.started = true;
    ticks.last = now;
  }
  // Counted in 32 bits, which last years of ticks: 64-bit sums cost the
  // code segment more.
  auto elapsed = static_cast<std::uint32_t>(ticks.elapsed) +
                 (now >= ticks.last ? now - ticks.last : kTicksPerDay - ticks.last + now);
  ticks.elapsed = elapsed;
  ticks.last = now;
  return std::uint64_t{elapsed} * kTickMilliseconds;
}

// DOS has no sleep: the clock is watched until the time has gone by, at
// least until the next tick, and a multitasker gets the time between looks.
void HostWaitTimer::pause(std::uint32_t milliseconds) {
  std::uint64_t until = this->milliseconds() + milliseconds;
  while (this->milliseconds() < until) dos::give_time_back();
}

}  // namespace bbs
