// The wait for a passing lock: the back-off, the deadline and the words
// that the stop line carries when it runs out.
#include "passing_lock.h"

#include <algorithm>
#include <cstdio>

namespace bbs {

namespace {

constexpr std::uint32_t kFirstPause = 10;
constexpr std::uint32_t kLongestPause = 250;

}  // namespace

std::optional<std::uint32_t> lock_wait_from_word(std::string_view value) {
  if (value.empty() || value.size() > 4) return std::nullopt;
  std::uint32_t seconds = 0;
  for (char c : value) {
    if (c < '0' || c > '9') return std::nullopt;
    seconds = seconds * 10 + static_cast<std::uint32_t>(c - '0');
  }
  if (seconds > kLongestLockWaitSeconds) return std::nullopt;
  return seconds * 1000;
}

FsError wait_out_passing_lock(WaitTimer& timer, std::uint32_t limit_ms, PassingLockAttempt attempt,
                              std::uint32_t* waited_ms) {
  *waited_ms = 0;
  FsError error = attempt();
  if (error != FsError::ShareViolation || limit_ms == 0) return error;
  std::uint64_t start = timer.milliseconds();
  // The pauses asked for count as time gone even on a clock that stands
  // still, so that the wait ends whatever the clock does.
  std::uint64_t paused = 0;
  auto gone = [&] { return std::max(timer.milliseconds() - start, paused); };
  std::uint32_t pause = kFirstPause;
  while (gone() < limit_ms) {
    auto next = static_cast<std::uint32_t>(std::min<std::uint64_t>(pause, limit_ms - gone()));
    timer.pause(next);
    paused += next;
    pause = std::min(pause * 2, kLongestPause);
    error = attempt();
    if (error != FsError::ShareViolation) return error;
  }
  *waited_ms = static_cast<std::uint32_t>(gone());
  return error;
}

std::string waited_words(std::uint32_t waited_ms) {
  if (waited_ms == 0) return "";
  // Whole seconds, rounded; a wait shorter than half a second shows as 0.
  // Formatted as the stop lines' other numbers are, not by to_string, whose
  // digit table the DOS data segment has no room for.
  char words[40];
  std::snprintf(words, sizeof words, " (still held after %u s)",
                static_cast<unsigned>((waited_ms + 500) / 1000));
  return words;
}

}  // namespace bbs
