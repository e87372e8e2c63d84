// What every step of a run reads: the program's names, the node number and
// home directory as the start-up found them, the field in use, and the
// services of the run. Plain data, filled once by the start-up (start_up.h).
#pragma once

#include <string>
#include <vector>

#include "platform.h"

namespace bbs {

class Console;

// What the run has to tell the operator once its screen is done: warnings
// on the way, the summary that --verbose asks for, and the status a dry run
// predicts. The frame of the run owns it and writes it on standard error.
struct RunReport {
  std::vector<std::string> notes;  // warnings, a dry run's refusals: one line each
  std::string summary;             // one line, given only with --verbose
  int predicted_status = 0;        // a dry run's: the status the real run would give
};

// Which field of the user record holds the prescan status.
enum class FieldSelector { State, Memo2 };

struct RunContext {
  std::string build_date;
  std::string version;
  std::string program_name;
  std::string node_id;    // WCNODEID exactly as found; empty when absent
  std::string home_path;  // HOMEPATH as found, a separator added when it names a directory
  std::string data_path;  // home_path followed by "Data\"
  // HOMEPATH absent from the environment (a run from cron, a shell without
  // the node's settings): the files are looked for in the current
  // directory, but no Error.log is left there.
  bool home_path_unset = false;
  FieldSelector field_selector = FieldSelector::State;
  // --dry-run: the whole scan or lookup, shown, with nothing opened for
  // writing and nothing logged.
  bool dry_run = false;
  bool verbose = false;  // --verbose: the summary line at the end

  // The services of the run.
  Platform platform;
  Console* console = nullptr;
  RunReport* report = nullptr;  // the frame's; never null in a run
};

}  // namespace bbs
