// What the DOS build's end of a run (run_end_dos.cc) does before it goes
// back to the run's frame: the clean-up that the host platform gives it,
// the file system's, in place of the destructors that DOS never runs.
#pragma once

namespace bbs {

void clean_up_at_run_end(void (*clean_up)(void* data), void* data);

}  // namespace bbs
