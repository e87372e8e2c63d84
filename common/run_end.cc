// The end of a run as an exception, RunEnded, caught by the frame waiting.
#include "run_end.h"

namespace bbs {

void end_run(int status, std::string reason) {
  throw RunEnded{status, std::move(reason)};
}

bool run_catching_end(void (*run)(void* body), void* body, RunEnded* ended) {
  try {
    run(body);
  } catch (RunEnded& end) {
    *ended = std::move(end);
    return true;
  }
  return false;
}

}  // namespace bbs
