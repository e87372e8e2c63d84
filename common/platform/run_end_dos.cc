// The end of a run on DOS, which has no exceptions: end_run has the host
// platform's file system do what the destructors would (close the files,
// remove a batch file not in place, an empty log it made), then jumps back
// to the innermost frame waiting in run_catching_end, as a catch would take
// it. What the skipped frames held on the heap is left there; the process
// ends soon after. The frames and the clean-up belong to the one process a
// DOS machine runs, not to a run's context, which the jump must not need.
#include "dos_ending.h"
#include "library_failures.h"
#include "process_end.h"
#include "run_end.h"

namespace bbs {

namespace {

struct WaitingFrame {
  void* jump[5];
  RunEnded* ended;
  WaitingFrame* outer;
};

WaitingFrame* innermost = nullptr;
void (*clean_up_)(void*) = nullptr;
void* clean_up_data = nullptr;

}  // namespace

void clean_up_at_run_end(void (*clean_up)(void* data), void* data) {
  clean_up_ = clean_up;
  clean_up_data = data;
  // The heap run dry or a string too long ends the run inside the C++
  // library: the same clean-up first.
  dos::clean_up_at_failure(clean_up, data);
}

bool run_catching_end(void (*run)(void* body), void* body, RunEnded* ended) {
  WaitingFrame frame{{}, ended, innermost};
  innermost = &frame;
  if (__builtin_setjmp(frame.jump)) {
    innermost = frame.outer;
    return true;
  }
  run(body);
  innermost = frame.outer;
  return false;
}

void end_run(int status, std::string reason) {
  if (clean_up_) clean_up_(clean_up_data);
  if (!innermost) dos::end_process(status);
  *innermost->ended = RunEnded{status, std::move(reason)};
  __builtin_longjmp(innermost->jump, 1);
}

}  // namespace bbs
