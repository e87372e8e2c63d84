// The ways a run ends before its normal end: the foreseen stop, which shows
// and logs a fixed message in Error.log, and the stop for unforeseen failures
// of file operations, which reports where the run failed.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "failure.h"
#include "run_context.h"

namespace bbs {

// Exit statuses. A stop is told apart from success so that a script can
// trust a PreScan.bat only after a normal end.
constexpr int kExitNormal = 0;
constexpr int kExitForeseenStop = 1;
constexpr int kExitUsage = 2;
constexpr int kExitUnforeseenFailure = 3;

// Thrown to end the run; the program's frame catches it, so every open file
// is closed on the way out.
struct RunEnded {
  int status;
  std::string reason;  // for the operator: what stopped the run; empty at a normal end
};

[[noreturn]] void end_run(int status, std::string reason = {});

// The files and places of the programs, each with a stable code that the
// fatal report shows: the high word says which file, the low word which step.
enum class Site : std::uint16_t {
  ErrorLog = 0x0001,
  ActivityLog = 0x0002,
  ConferenceFile = 0x0003,
  UserFile = 0x0004,
  NodeFileHome = 0x0005,
  NodeFileData = 0x0006,
  BatchFile = 0x0007,
};

enum class Step : std::uint16_t {
  Test = 0x0001,  // the existence test
  // 0x0002 was the removal of an empty file after the test, which removes
  // nothing now; the code is not given to another step.
  Open = 0x0003,
  Size = 0x0004,
  Read = 0x0005,
  Write = 0x0006,
  Close = 0x0007,
  Remove = 0x0008,
};

struct Location {
  Site site;
  Step step;
};

// "SSSS:TTTT", four capital hexadecimal digits each.
std::string location_text(Location location);
// The file and the step in words: "Data\AllUsers.dat, opening".
std::string location_words(Location location);

// The time of day as HH:MM:SS, the hundredths rounded into the seconds; the
// carry runs into the hours, which do not wrap (23:59:59.50 is 24:00:00).
std::string clock_text(const ClockReading& now);
// DD-MM-YY.
std::string date_text(const ClockReading& now);

[[noreturn]] void log_error_and_stop(const RunContext& context, std::string_view message);

[[noreturn]] void unforeseen_failure_stop(const RunContext& context, Failure failure,
                                          Location location);

// After the files are closed: the key press that ends an unforeseen failure
// at the console.
void wait_after_failure(const RunContext& context);
void wait_after_failure(Terminal& terminal, class Console& console);

}  // namespace bbs
