// How the end of a run reaches the frame that waits for it. end_run
// (stops.h) ends the run from any depth; run_until_end runs a piece of the
// run and says whether it ended that way, with the status and the reason.
// Where the build has exceptions, RunEnded is thrown and the destructors on
// the way close the files and take back what is unfinished; the DOS build,
// which has none, does that clean-up in its file system and jumps back to
// the frame (platform/run_end_dos.cc).
#pragma once

#include <type_traits>

#include "stops.h"

namespace bbs {

// Calls `run(body)`; true when the run ended inside it, `ended` filled.
bool run_catching_end(void (*run)(void* body), void* body, RunEnded* ended);

template <typename Body>
bool run_until_end(Body&& body, RunEnded* ended) {
  using Plain = std::remove_reference_t<Body>;
  return run_catching_end([](void* b) { (*static_cast<Plain*>(b))(); }, &body, ended);
}

}  // namespace bbs
