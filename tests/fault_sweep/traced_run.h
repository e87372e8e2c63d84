// One run of a built program under strace, in a directory of its own whose
// "home" folder is the BBS home, with a fault injected at one call or none;
// and the calls of a run as strace lists them.
#pragma once

#include <string>
#include <vector>

#include "home_files.h"
#include "sweep.h"

namespace bbs::testing::sweep {

// One system call of the undisturbed run: its name, which call of that name
// it is (strace counts each name apart), and its line in the trace.
struct Call {
  std::string name;
  int occurrence = 0;
  std::string text;
};

// The calls after the program's execve, in order.
std::vector<Call> calls_in_trace(const std::string& trace);

struct TracedRun {
  std::string program;  // path of the built program
  std::string argument;
  std::string directory;  // the run's own; the home is its "home" folder
  // strace's -e arguments beyond -f; empty: every call traced, none changed.
  std::vector<std::string> strace_options;
};

// Runs it, ending it after kLongestRunSeconds; the trace lands in
// directory/trace.
Outcome run_traced(const TracedRun& run);

// The paths outside `home` that a traced call changed or created.
std::vector<std::string> written_outside(const std::string& trace, const std::string& home);

}  // namespace bbs::testing::sweep
