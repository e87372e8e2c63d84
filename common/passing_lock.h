// How a file that another program holds for a moment is waited out: the
// host's record update that holds the user file deny-write, a scanner that
// holds the old batch, another run between its last line and its move. The
// attempt is made again with a short back-off until a deadline; both
// platforms' file systems use this one policy.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>

#include "failure.h"

namespace bbs {

// The time of the waits: a count of milliseconds that only goes forward, and
// a pause. Each platform has its own; a test gives one that moves on
// without sleeping.
class WaitTimer {
 public:
  virtual ~WaitTimer() = default;
  virtual std::uint64_t milliseconds() = 0;
  virtual void pause(std::uint32_t milliseconds) = 0;
};

// This machine's timer (passing_lock_posix.cc, passing_lock_win32.cc,
// passing_lock_dos.cc).
class HostWaitTimer : public WaitTimer {
 public:
  std::uint64_t milliseconds() override;
  void pause(std::uint32_t milliseconds) override;

  // Where a tick count that wraps is read from (Windows, and DOS, which
  // counts its ticks here; the monotonic clock of POSIX needs none of it).
  struct TickReadings {
    bool started = false;
    std::uint32_t last = 0;
    std::uint64_t elapsed = 0;
  };
  TickReadings ticks;
};

// About ten seconds in all, unless the operator says otherwise.
constexpr std::uint32_t kDefaultLockWaitMilliseconds = 10000;
// The longest wait the operator may ask for: an hour.
constexpr std::uint32_t kLongestLockWaitSeconds = 3600;
// The environment word that sets the wait, in whole seconds (0: no wait).
constexpr std::string_view kLockWaitWord = "BBS_LOCK_WAIT";

// The wait that the environment word's value asks for; nothing when the
// value is no whole number of seconds from 0 to the longest.
std::optional<std::uint32_t> lock_wait_from_word(std::string_view value);

// The attempt that a wait makes again: any callable that gives an FsError,
// used while the call it is passed to lasts. It is neither copied nor put
// on the heap, which keeps the DOS build's code inside its 64 KiB segment.
class PassingLockAttempt {
 public:
  template <typename Callable, typename = std::enable_if_t<!std::is_same_v<
                                   std::remove_cvref_t<Callable>, PassingLockAttempt>>>
  PassingLockAttempt(Callable&& callable)  // NOLINT: made from any lambda
      : callable_(const_cast<void*>(static_cast<const void*>(&callable))),
        call_([](void* c) { return (*static_cast<std::remove_reference_t<Callable>*>(c))(); }) {}
  FsError operator()() const { return call_(callable_); }

 private:
  void* callable_;
  FsError (*call_)(void*);
};

// Makes `attempt` again while it fails with ShareViolation, until
// `limit_ms` have gone by; the pauses start at 10 ms and double up to a
// quarter of a second, and none goes past the deadline. `waited_ms` gets
// the time spent waiting (0 when the first attempt settled it).
FsError wait_out_passing_lock(WaitTimer& timer, std::uint32_t limit_ms, PassingLockAttempt attempt,
                              std::uint32_t* waited_ms);

// " (still held after N s)" for a wait that ran out; empty for none.
std::string waited_words(std::uint32_t waited_ms);

}  // namespace bbs
