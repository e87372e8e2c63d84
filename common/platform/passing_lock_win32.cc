// The timer of the waits on Windows: the tick count, which every Windows
// since XP has; a wait is far shorter than its wrap after 49 days, and the
// difference of two counts is taken modulo 2^32.
#include <windows.h>

#include "passing_lock.h"

namespace bbs {

std::uint64_t HostWaitTimer::milliseconds() {
  DWORD now = GetTickCount();
  // Counted on from the first reading of this timer, across a wrap.
  if (!ticks.started) {
    ticks.started = true;
    ticks.last = now;
  }
  ticks.elapsed += static_cast<std::uint32_t>(now - ticks.last);
  ticks.last = now;
  return ticks.elapsed;
}

void HostWaitTimer::pause(std::uint32_t milliseconds) {
  Sleep(milliseconds);
}

}  // namespace bbs
