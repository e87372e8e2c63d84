// The timer of the waits on a POSIX machine: the monotonic clock, which no
// change of the wall clock moves, and a sleep that a signal may cut short.
#include <time.h>

#include "passing_lock.h"

namespace bbs {

std::uint64_t HostWaitTimer::milliseconds() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<std::uint64_t>(now.tv_sec) * 1000 +
         static_cast<std::uint64_t>(now.tv_nsec) / 1000000;
}

// A pause cut short by a signal only makes the next attempt come sooner.
void HostWaitTimer::pause(std::uint32_t milliseconds) {
  timespec span{static_cast<time_t>(milliseconds / 1000),
                static_cast<long>(milliseconds % 1000) * 1000000L};
  nanosleep(&span, nullptr);
}

}  // namespace bbs
