// A built program on a pseudo-terminal of the test's own, for what a tmux
// pane cannot arrange: a terminal that answers the cursor query late, as one
// at the far end of a slow link does, and the exact bytes the program sends.
#pragma once

#include <string>
#include <vector>

namespace bbs::testing {

struct PtyRun {
  std::vector<std::string> argv;
  std::vector<std::string> environment;  // "NAME=value", and no other variable
  int reply_after_ms = -1;               // answer ESC [ 6 n this late; -1: never
  std::string reply = "\x1b[12;1R";
  // Once the output holds this text, a key is typed every 100 ms until the
  // program ends (keys typed before its wait are thrown away).
  std::string key_after;
};

struct PtyResult {
  int status = -1;
  std::string output;          // every byte the program sent, untranslated
  std::string left_for_shell;  // what waits in the terminal's input after the run
  long long run_ms = 0;        // from the start to the program's exit
};

// Runs the program with the terminal as its standard input, output and
// error; the answer, when due after the program ended, still goes to the
// terminal, where a shell would read it.
PtyResult run_on_pty(const PtyRun& run);

}  // namespace bbs::testing
