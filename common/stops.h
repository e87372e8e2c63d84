// The ways a run ends before its normal end: the exit statuses, the codes of
// the places where a file operation can fail, and the stop for unforeseen
// failures, which reports where the run failed. The foreseen stop, which
// also writes Error.log, is in foreseen_stop.h, above the file layers.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "exit_status.h"
#include "failure.h"
#include "run_context.h"

namespace bbs {

// How a run ended before its end: the program's frame gets it, every open
// file closed on the way (run_end.h says how).
struct RunEnded {
  int status;
  std::string reason;  // for the operator: what stopped the run; empty at a normal end
};

// Ends the run (run_end.cc, or platform/run_end_dos.cc for DOS).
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
  Recheck = 0x0009,  // after a write-back: the name still holds the file written
  Hold = 0x000A,     // from the read to the write-back: no other run changes the bytes
};

struct Location {
  Site site;
  Step step;
};

// "SSSS:TTTT", four capital hexadecimal digits each.
std::string location_text(Location location);
// The file and the step in words: "Data\AllUsers.dat, opening".
std::string location_words(Location location);
// The step alone: "opening".
std::string_view step_words(Step step);
// Whether the file system's latest account tells of this failure: one that
// no system call gave (a bad position, a short write) has none of its own.
bool told_by(const SystemAccount& account, Failure failure);

// The operator's line for an unforeseen failure: the message, the absolute
// path the system was given and its reason (or the cause the run knows
// better), the step and the location code.
// `path`, when given, names the file for a failure that no system call
// reported (a write cut short). The DOS build's line is shorter
// (failure_account_dos.cc), for its 64 KiB of code.
std::string failure_account(const RunContext& context, Failure failure, Location location,
                            std::string_view path = {});

[[noreturn]] void unforeseen_failure_stop(const RunContext& context, Failure failure,
                                          Location location, std::string_view path = {});

// After the files are closed: the key press that ends an unforeseen failure
// at the console.
void wait_after_failure(Terminal& terminal, class Console& console);

}  // namespace bbs
