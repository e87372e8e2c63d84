// Runs a built program as a separate process, with the environment given and
// no other, standard input empty, and collects its standard output and status.
#pragma once

#include <map>
#include <string>
#include <vector>

namespace bbs::testing {

struct ProgramResult {
  int status = -1;     // the exit status; -1 when the program did not exit
  std::string output;  // every byte written to standard output
  std::string errors;  // every byte written to standard error, unless merged into output
};

// The clock the run sees, through the time-faking library, in UTC:
// "1993-02-24 09:15:00" or with hundredths, "1993-02-24 11:59:59.50".
struct RunOptions {
  std::map<std::string, std::string> environment;
  std::string fake_time = "1993-02-24 09:15:00";
  std::string working_directory;  // empty: the test's own
};

ProgramResult run_built_program(const std::string& program, const std::vector<std::string>& args,
                                const RunOptions& options);

// The variables that give a run the fixed clock: the time-faking library
// preloaded and the time it shows. Throws when the library is missing.
std::vector<std::string> fixed_clock_variables(const std::string& fake_time);

struct ProcessOptions {
  bool search_path = false;         // look the program up on the environment's PATH
  bool merge_error_output = false;  // standard error into the collected output too
  std::string working_directory;    // empty: the test's own
};

// Runs argv[0] with exactly the environment given ("NAME=value" each),
// standard input empty, and collects its output and exit status.
ProgramResult run_process(const std::vector<std::string>& argv,
                          const std::vector<std::string>& environment,
                          const ProcessOptions& options);

}  // namespace bbs::testing
