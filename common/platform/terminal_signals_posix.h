// What a signal that ends, stops or continues the run puts back on the
// terminal of a POSIX machine, and the modes it puts back: the part of the
// terminal that a signal handler shares with the run.
#pragma once

#include <string_view>

#include "platform.h"

namespace bbs {

// Only the terminal's foreground may change its modes or ask it anything; a
// run in the background would be stopped for trying.
bool in_front();

// The error that stopped the bytes, 0 when all of them went; console output
// does not fail the run.
int write_all(int fd, std::string_view bytes);

// The ending signals, the stop and the continuation caught once, from the
// first change that a signal would have to put back.
void catch_ending_signals();

// Redirected output gathered for one large write; a signal that ends the
// run writes out what has gathered. Bytes count once the length covers them.
GatheredOutput gather_store();
// Writes what has gathered and empties the store; the error as write_all's.
int write_gathered();

// Bytes that a signal writes after the modes are put back (the cleanup) or
// applied again after a stop (the resume); as many as the store holds.
void keep_interrupt_cleanup(std::string_view bytes);
void keep_resume(std::string_view bytes);

// Keys arrive one at a time and are not echoed, for as long as it lives.
// One may live inside another: the outermost keeps the modes to restore.
class RawMode {
 public:
  RawMode();
  ~RawMode();
  RawMode(const RawMode&) = delete;
  RawMode& operator=(const RawMode&) = delete;
  bool active() const { return active_; }

 private:
  bool active_ = false;
};

}  // namespace bbs
