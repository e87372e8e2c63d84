// What the end-to-end tests share: runs of the built programs on a
// temporary BBS home, and the screen lines they are expected to write.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host_builder.h"
#include "program_run.h"
#include "screen.h"
#include "temp_home.h"

namespace bbs::testing {

// Twenty blanks after a line wipe what a longer line left on the row.
const std::string kWipeRestOfRow(20, ' ');
const std::string kRule79(79, '-');

inline ProgramResult run_in(const TempHome& home, const std::string& program,
                            const std::vector<std::string>& args,
                            const std::string& time = "1993-02-24 09:15:00",
                            const std::string& node = "1") {
  RunOptions options;
  options.environment["WCNODEID"] = node;
  options.environment["HOMEPATH"] = home.homepath();
  options.fake_time = time;
  return run_built_program(program, args, options);
}

inline ProgramResult tarvendo(const TempHome& home, const std::vector<std::string>& args,
                              const std::string& time = "1993-02-24 09:15:00") {
  return run_in(home, TARVENDO_PATH, args, time);
}

inline ProgramResult ruskelby(const TempHome& home, const std::vector<std::string>& args,
                              const std::string& node = "1") {
  return run_in(home, RUSKELBY_PATH, args, "1993-02-24 09:15:00", node);
}

// The programs in a home that other users may write in, kept so on purpose
// (BBS_SHARED_HOME=accept): the tests of what such a user plants there, not
// of the stop that a home like that earns.
inline ProgramResult in_shared_home(const TempHome& home, const std::string& program,
                                    const std::vector<std::string>& args,
                                    const std::string& time = "1993-02-24 09:15:00") {
  RunOptions options;
  options.environment = {
      {"WCNODEID", "1"}, {"HOMEPATH", home.homepath()}, {"BBS_SHARED_HOME", "accept"}};
  options.fake_time = time;
  return run_built_program(program, args, options);
}

inline ProgramResult shared_tarvendo(const TempHome& home, const std::vector<std::string>& args,
                                     const std::string& time = "1993-02-24 09:15:00") {
  return in_shared_home(home, TARVENDO_PATH, args, time);
}

inline ProgramResult shared_ruskelby(const TempHome& home, const std::vector<std::string>& args) {
  return in_shared_home(home, RUSKELBY_PATH, args);
}

// A home of the live-system tests: in the morning one plain name asks (Ann
// Smith); two names that a batch line cannot carry ask too.
inline const char* const kLiveHost =
    "conferences 10\n"
    "user Ann Smith|AM|\n"
    "user Bob & Co|AM|\n"
    "user Cy | Del|AM|\n"
    "user Dot|PM|\n"
    "node 1|Dot|Leeds\n";

inline const std::string kLiveBatch = "@Echo Off\r\nTomCat Ann Smith /PreScan\r\n";

// The shell word of each variable that gives the program the fixed clock.
inline std::string fixed_clock_words() {
  std::string words;
  for (const std::string& variable : fixed_clock_variables("1993-02-24 09:15:00"))
    words += " '" + variable + "'";
  return words;
}

// Runs the program through the shell with its redirections. Only the
// program gets the fixed clock: a shell that the time-faking library had
// been loaded into would leave its shared memory behind when it execs.
inline ProgramResult run_redirected(const TempHome& home, const std::string& program,
                                    const std::string& command) {
  RunOptions options;
  options.fake_time = "";
  options.environment = {{"WCNODEID", "1"}, {"HOMEPATH", home.homepath()}};
  return run_built_program("/bin/bash", {"-c", command, program}, options);
}

inline ProgramResult run_redirected(const TempHome& home, const std::string& program,
                                    const char* redirections) {
  return run_redirected(home, program,
                        "exec env" + fixed_clock_words() + " \"$0\" 1 " + redirections);
}

// The redirected bytes of Tarvendo's screen lines.
inline std::string tarvendo_banner() {
  return "\r\nTarvendo - Version 1.2, 24th Feb 93\r\n\r\n";
}
inline std::string progress(const std::string& name) {
  return "Checking " + name + kWipeRestOfRow + kCursorUpText + "\r\n";
}
inline std::string request(const std::string& tag, const std::string& name) {
  return tag + " PreScan Required for " + name + "\r\n";
}
inline std::string closing(int count, const std::string& tag) {
  return " " + std::to_string(count) + " " + tag + " PreScans Requested" + kWipeRestOfRow + "\r\n";
}
inline std::string no_requests() {
  return "No PreScans Required Today" + kWipeRestOfRow + "\r\n";
}

inline std::string alert(const std::string& message) {
  return "\r\n" + message + "\r\n\a\r\n";
}

inline std::string error_entry(const std::string& program, const std::string& message,
                               const std::string& time = "09:15",
                               const std::string& date = "24-02-93") {
  return kRule79 + "\r\n" + time + " " + program + " Version 1.2 on " + date + "\r\n" + message +
         "\r\n";
}

inline std::string ruskelby_caller(const std::string& name, const std::string& place) {
  return "\r\nRuskelby - Version 1.2, 24th Feb 92\r\n\r\nCurrent Caller is " + name + " from " +
         place + "\r\n\r\n";
}

}  // namespace bbs::testing
