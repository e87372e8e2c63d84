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

}  // namespace bbs::testing
