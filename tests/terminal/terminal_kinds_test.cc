// The built programs on a pseudo-terminal, byte for byte: a terminal that
// takes plain text only, and a terminal that answers the cursor query late.
#include <gtest/gtest.h>

#include "program_run.h"
#include "pty_run.h"
#include "temp_home.h"

namespace bbs::testing {
namespace {

std::vector<std::string> environment_of(const TempHome& home, std::vector<std::string> more) {
  std::vector<std::string> environment = {"WCNODEID=1", "HOMEPATH=" + home.homepath(),
                                          "LANG=C.UTF-8", "TZ=UTC"};
  for (std::string& variable : fixed_clock_variables("1993-02-24 09:15:00"))
    environment.push_back(variable);
  environment.insert(environment.end(), more.begin(), more.end());
  return environment;
}

struct PlainCase {
  const char* what;
  std::vector<std::string> term;  // the TERM entry, if any
};
void PrintTo(const PlainCase& c, std::ostream* os) {
  *os << c.what;
}

class PlainTerminal : public ::testing::TestWithParam<PlainCase> {};

// A name with an escape sequence and a byte above 127: refused, and shown by
// its glyphs. The progress lines go back to the start of their row with a
// carriage return, the one move plain text has.
TEST_P(PlainTerminal, GetsPlainLinesWithGlyphsAndNoCursorQuery) {
  TempHome home;
  home.build(
      parse_description("conferences 10\nuser Ann Smith|AM|PM\nuser Zo\\x82\\x1b[2J|AM|PM\n"));
  PtyRun run;
  run.argv = {TARVENDO_PATH, "1"};
  run.environment = environment_of(home, GetParam().term);
  run.reply_after_ms = 0;
  PtyResult result = run_on_pty(run);
  EXPECT_EQ(result.status, 0);
  const std::string blanks(20, ' ');
  const std::string zo = "Zo\u00e9\u2190[2J";
  EXPECT_EQ(result.output,
            "\r\nTarvendo - Version 1.2, 24th Feb 93\r\n\r\n"
            "Checking Ann Smith" +
                blanks +
                "\r"
                "AM PreScan Required for Ann Smith\r\n"
                "Checking " +
                zo + blanks +
                "\r"
                "AM PreScan Refused for " +
                zo +
                "\r\n"
                "Checking " +
                blanks +
                "\r"
                " 1 AM PreScans Requested" +
                blanks + "\r\n");
  EXPECT_EQ(result.left_for_shell, "");
}

INSTANTIATE_TEST_SUITE_P(Kinds, PlainTerminal,
                         ::testing::Values(PlainCase{"dumb", {"TERM=dumb"}},
                                           PlainCase{"no_term", {}},
                                           PlainCase{"empty_term", {"TERM="}}),
                         [](const auto& info) { return std::string(info.param.what); });

struct ReplyCase {
  const char* what;
  int reply_after_ms;
  bool taken;  // the answer places the output
};
void PrintTo(const ReplyCase& c, std::ostream* os) {
  *os << c.what;
}

class CursorReply : public ::testing::TestWithParam<ReplyCase> {};

// The answer says row 12: the window is the top 24 rows and the first line
// ends there, so the banner starts on row 13. Without it the run starts on
// the last row but one. An answer that comes too late to be used is still
// read: it neither shows on the screen nor waits for the shell.
TEST_P(CursorReply, IsTakenWithinASecondAndNeverLeftForTheShell) {
  TempHome home;
  home.build(parse_description("conferences 10\nuser Bob|AM|PM\nnode 1|Bob|Leeds\n"));
  PtyRun run;
  run.argv = {RUSKELBY_PATH, "1"};
  run.environment = environment_of(home, {"TERM=xterm"});
  run.reply_after_ms = GetParam().reply_after_ms;
  PtyResult result = run_on_pty(run);
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.output.find("\x1b[6n"), 0u);
  EXPECT_EQ(result.output.find("\x1b[13;1H") != std::string::npos, GetParam().taken)
      << result.output;
  EXPECT_EQ(result.output.find("12;1R"), std::string::npos) << "the answer was echoed";
  EXPECT_EQ(result.left_for_shell, "");
}

INSTANTIATE_TEST_SUITE_P(Delays, CursorReply,
                         ::testing::Values(ReplyCase{"at_once", 0, true},
                                           ReplyCase{"over_a_slow_link", 500, true},
                                           ReplyCase{"too_late", 1500, false}),
                         [](const auto& info) { return std::string(info.param.what); });

}  // namespace
}  // namespace bbs::testing
