// The built programs in a real 80x25 terminal emulator: what a person sees,
// row by row and in colour, the key press after a fatal report, and the
// terminal left in good order.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "temp_home.h"
#include "tmux_pane.h"

namespace bbs::testing {
namespace {

constexpr int kLightGrey = 7;  // the terminal's colour numbers
constexpr int kBlack = 0;
constexpr int kBrightYellow = 11;

// A screen full of earlier text: rows 1 to 24 and, without a line end, row
// 25, where the cursor then stands.
const std::string kFullScreen =
    "i=1; while [ $i -le 24 ]; do printf 'earlier %02d\\r\\n' $i; i=$((i+1)); done; "
    "printf 'bottom row text'";

std::string earlier(int n) {
  char text[16];
  std::snprintf(text, sizeof text, "earlier %02d", n);
  return text;
}

class TerminalRun : public ::testing::Test {
 protected:
  void start(PaneRun run, int columns = 80, int rows = 25) {
    if (run.environment.count("HOMEPATH") == 0) run.environment["HOMEPATH"] = home.homepath();
    if (run.environment.count("LANG") == 0) run.environment["LANG"] = "C.UTF-8";
    pane.start(pane_command(run, pane.directory()), columns, rows);
  }
  // The exit status, once the run has ended.
  std::string status() { return pane.wait_for_file("status"); }
  // Echo and line editing are back on, as they were before the run.
  void expect_modes_restored() {
    std::string modes = pane.wait_for_file("modes");
    EXPECT_NE(modes.find(" icanon"), std::string::npos) << modes;
    EXPECT_NE(modes.find(" echo "), std::string::npos) << modes;
  }
  void expect_no_scroll_region() {
    EXPECT_EQ(pane.format("#{scroll_region_upper} #{scroll_region_lower}"), "0 24");
  }

  TempHome home;
  TmuxPane pane;
};

PaneRun tarvendo(std::map<std::string, std::string> environment = {{"WCNODEID", "1"}}) {
  PaneRun run;
  run.program = TARVENDO_PATH;
  run.args = {"1"};
  run.environment = std::move(environment);
  run.fake_time = "1993-02-24 09:15:00";
  return run;
}

PaneRun ruskelby(std::map<std::string, std::string> environment = {{"WCNODEID", "1"}}) {
  PaneRun run = tarvendo(std::move(environment));
  run.program = RUSKELBY_PATH;
  return run;
}

TEST_F(TerminalRun, MorningBatchRunShowsBannerRequestsAndClosingRowOnly) {
  home.build(
      parse_description("conferences 10\n"
                        "user Ann Smith|AM|PM\n"
                        "user Bob Jones|PM|AM\n"
                        "user Cyrus Quentin Longbottom|NO|AM\n"
                        "user Dee Fenwick|AM|NO\n"
                        "user Eve Black|am|AM\n"
                        "user Fay Grant|AM |AM\n"));
  PaneRun run = tarvendo();
  run.before = kFullScreen;
  start(run);
  ASSERT_EQ(status(), "0\n");

  // The window was cleared; row 25 kept its text.
  EXPECT_EQ(pane.rows(), pane_rows({{2, "Tarvendo - Version 1.2, 24th Feb 93"},
                                    {4, "AM PreScan Required for Ann Smith"},
                                    {5, "AM PreScan Required for Dee Fenwick"},
                                    {6, " 2 AM PreScans Requested"},
                                    {25, "bottom row text"}}));
  std::vector<PaneRow> cells = pane.cells();
  ASSERT_GE(cells.size(), 6u);
  for (int row : {1, 3, 4, 5}) {
    for (const PaneCell& cell : cells[row]) {
      EXPECT_EQ(cell.foreground, kLightGrey) << "row " << row + 1;
      EXPECT_EQ(cell.background, kBlack) << "row " << row + 1;
    }
  }
  expect_no_scroll_region();
}

TEST_F(TerminalRun, RuskelbyFromRow25ScrollsTheWindowAndKeepsRow25) {
  home.build(
      parse_description("conferences 10\n"
                        "user Bob Jones|AM|PM\n"
                        "node 1|Bob Jones|Leeds\n"));
  PaneRun run = ruskelby();
  run.before = kFullScreen;
  start(run);
  ASSERT_EQ(status(), "0\n");

  std::vector<std::string> expected;
  for (int n = 9; n <= 24; ++n) expected.push_back(earlier(n));
  for (std::string row :
       {"", "Ruskelby - Version 1.2, 24th Feb 92", "", "Current Caller is Bob Jones from Leeds", "",
        "              Afternoon PreScanned Packets Enabled", "", "", "bottom row text"})
    expected.push_back(row);
  EXPECT_EQ(pane.rows(), expected);
  std::vector<PaneRow> cells = pane.cells();
  ASSERT_EQ(cells.size(), 25u);
  for (const PaneCell& cell : cells[24]) EXPECT_EQ(cell.foreground, -1);  // untouched
  for (const PaneCell& cell : cells[19]) EXPECT_EQ(cell.foreground, kLightGrey);
  expect_no_scroll_region();
  EXPECT_EQ(pane.format("#{cursor_y} #{cursor_x}"), "23 0");
}

// A caller's name and place as stored, with what would drive a terminal.
const char* const kHostileCaller =
    "node 1|Ann\\x1b[2J\\x1b[31m\\x82\\xe9\\xb0|Lo\\x1b]0;owned\\x07n\\x01\\xff\n";
const char* const kHostileUser = "user Ann\\x1b[2J\\x1b[31m\\x82\\xe9\\xb0|AM|PM\n";

struct GlyphCase {
  const char* locale;
  const char* caller_row;
};

class HostBytesOnTerminal : public TerminalRun, public ::testing::WithParamInterface<GlyphCase> {};

TEST_P(HostBytesOnTerminal, ShowAsGlyphsAndNeverDriveTheTerminal) {
  home.build(parse_description(std::string("conferences 10\n") + kHostileUser + kHostileCaller));
  PaneRun run = ruskelby({{"WCNODEID", "1"}, {"LANG", GetParam().locale}});
  run.before = "printf 'earlier text\\r\\n'";
  start(run);
  ASSERT_EQ(status(), "0\n");

  std::vector<std::string> rows = pane.rows();
  ASSERT_GE(rows.size(), 5u);
  EXPECT_EQ(rows[0], "earlier text");  // not cleared by the name's ESC [ 2 J
  EXPECT_EQ(rows[4], GetParam().caller_row);
  std::vector<PaneRow> cells = pane.cells();
  for (const PaneCell& cell : cells[4]) EXPECT_EQ(cell.foreground, kLightGrey);  // no ESC [ 31 m
  EXPECT_NE(pane.format("#{pane_title}"), "owned");
}

INSTANTIATE_TEST_SUITE_P(
    Locales, HostBytesOnTerminal,
    ::testing::Values(
        GlyphCase{"C.UTF-8",
                  "Current Caller is Ann\u2190[2J\u2190[31m\u00e9\u0398\u2591 from Lo\u2190]0;"
                  "ownedn\u263a\u00a0"},
        GlyphCase{"C", "Current Caller is Ann?[2J?[31m??? from Lo?]0;ownedn??"}),
    [](const ::testing::TestParamInfo<GlyphCase>& info) {
      return std::string(info.param.locale) == "C" ? std::string("PlainLocale")
                                                   : std::string("Utf8Locale");
    });

TEST_F(TerminalRun, StopBeforeBannerShowsYellowAlertOnSecondRowOfClearedScreen) {
  home.build(parse_description("conferences 10\nuser Ann Smith|AM|PM\n"));
  PaneRun run = tarvendo({});
  run.before = kFullScreen;
  start(run);
  ASSERT_EQ(status(), "1\n");

  // The operator's line follows the screen, on the terminal too.
  EXPECT_EQ(pane.rows(), pane_rows({{2, "*** WCNODEID Not Set! ***"},
                                    {4, "tarvendo: WCNODEID Not Set! (noted in Error.log)"},
                                    {25, "bottom row text"}}));
  std::vector<PaneRow> cells = pane.cells();
  ASSERT_GE(cells.size(), 2u);
  ASSERT_FALSE(cells[1].empty());
  for (const PaneCell& cell : cells[1]) {
    EXPECT_EQ(cell.foreground, kBrightYellow);
    EXPECT_EQ(cell.background, kBlack);
  }
}

// The home directory does not exist: the first file test fails unforeseen.
PaneRun failing_tarvendo() {
  PaneRun run = tarvendo({{"WCNODEID", "1"}, {"HOMEPATH", "/nonexistent/bbs/"}});
  return run;
}

const std::vector<std::pair<int, std::string>> kFailureRows = {
    {2, "Tarvendo - Version 1.2, 24th Feb 93"},
    {5, "Path not found in module TARVENDO at address 0003:0001"},
    {7, "Hit any key to return to system"}};

TEST_F(TerminalRun, UnforeseenFailureWaitsForOneKeyThenEndsWithStatus3) {
  PaneRun run = failing_tarvendo();
  // Whatever of the key the run left unread, as the shell would get it.
  run.after = "stty -icanon min 0 time 2; cat >" + shell_quoted(pane.directory()) +
              "/leftover; stty icanon";
  start(run);
  ASSERT_TRUE(pane.wait_for_text("Hit any key to return to system"));
  EXPECT_EQ(pane.wait_for_file("status", 600), "") << "the run did not wait";
  EXPECT_EQ(pane.format("#{cursor_y} #{cursor_x}"), "6 31") << "not right after the prompt";

  pane.send_keys({"Up"});  // one key of several bytes
  ASSERT_EQ(status(), "3\n");
  // Nothing echoed; the operator's line right below the prompt (one line
  // end after the key: no empty row between them).
  std::vector<std::pair<int, std::string>> rows = kFailureRows;
  rows.push_back({8,
                  "tarvendo: Path not found: /nonexistent/bbs/ConfDesc.dat: No such file or "
                  "directo"});
  rows.push_back({9, "ry (the existence test; 0003:0001)"});
  EXPECT_EQ(pane.rows(), pane_rows(rows));
  EXPECT_EQ(pane.format("#{cursor_y} #{cursor_x}"), "9 0");
  expect_modes_restored();
  std::ifstream leftover(pane.directory() + "/leftover", std::ios::binary);
  ASSERT_TRUE(leftover);
  EXPECT_EQ(leftover.peek(), EOF) << "part of the key was left for the shell";
}

// Another run holds the batch file, so the run waits for it: keys typed
// meanwhile come before the prompt. Once the batch file is let go, the
// activity log, a directory, fails the run.
TEST_F(TerminalRun, KeysTypedBeforeThePromptDoNotEndTheWait) {
  home.build(parse_description("conferences 10\nuser Ann Smith|AM|PM\n"));
  home.make_directory("Activity.001");
  // Not handed on to the run, which would hold the lock with it.
  int held = open((home.path() + "/PreScan.new").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  ASSERT_GE(held, 0);
  ASSERT_EQ(flock(held, LOCK_EX), 0);
  start(tarvendo());
  bool started = pane.wait_for_text("Tarvendo - Version");
  if (started) pane.send_keys({"x", "y", "z"});  // typed while the run waits
  close(held);
  ASSERT_TRUE(started);
  ASSERT_TRUE(pane.wait_for_text("AM PreScan Required for Ann Smith"));
  ASSERT_TRUE(pane.wait_for_text("Hit any key to return to system"));
  EXPECT_EQ(pane.wait_for_file("status", 600), "") << "a typed-ahead key ended the wait";
  pane.send_keys({"q"});
  EXPECT_EQ(status(), "3\n");
}

TEST_F(TerminalRun, NoKeyPressWhenInputIsNotTheTerminal) {
  PaneRun run = failing_tarvendo();
  run.stdin_from = "/dev/null";
  start(run);
  ASSERT_EQ(status(), "3\n");
  std::vector<std::string> rows = pane.rows();
  for (const std::string& row : rows) EXPECT_EQ(row.find("Hit any key"), std::string::npos);
}

TEST_F(TerminalRun, InterruptWhileWaitingPutsTheTerminalBack) {
  PaneRun run = ruskelby({{"WCNODEID", "1"}, {"HOMEPATH", "/nonexistent/bbs/"}});
  run.before = kFullScreen;  // from row 25, so the window scrolls in a region
  run.after = "printf 'after'";
  start(run);
  ASSERT_TRUE(pane.wait_for_text("Hit any key to return to system"));
  pane.send_keys({"C-c"});
  EXPECT_EQ(status(), "130\n");  // ended by the interrupt
  expect_modes_restored();
  expect_no_scroll_region();
  std::vector<PaneRow> cells = pane.cells();
  bool found = false;
  for (const PaneRow& row : cells) {
    std::size_t at = row_text(row).find("after");
    if (at == std::string::npos) continue;
    found = true;
    // The shell writes on from where the prompt left the cursor.
    for (std::size_t column = at; column < row.size(); ++column)
      EXPECT_EQ(row[column].foreground, -1) << "colour left set";
  }
  EXPECT_TRUE(found);
}

// The run under an interactive shell, with its job control, as at a
// prompt (a shell that is not interactive leaves the terminal's stop signals
// ignored in its jobs): `script` runs after it in the same shell.
PaneRun under_job_control(PaneRun run, const std::string& job, const std::string& script) {
  std::vector<std::string> args = {"--norc", "--noprofile",       "-i",
                                   "-c",     job + "; " + script, run.program};
  args.insert(args.end(), run.args.begin(), run.args.end());
  run.program = "/bin/bash";
  run.args = args;
  return run;
}

// Only the terminal's foreground may ask it anything: a run in the
// background would be stopped for trying, before it does anything.
TEST_F(TerminalRun, ARunInTheBackgroundAsksTheTerminalNothing) {
  home.build(parse_description("conferences 10\nuser Ann Smith|AM|PM\nnode 1|Ann Smith|Leeds\n"));
  start(under_job_control(ruskelby(), "\"$0\" \"$1\" & sleep 1", "jobs; wait $!"));
  EXPECT_EQ(status(), "0\n");
  EXPECT_TRUE(pane.wait_for_text("Afternoon PreScanned Packets Enabled", 2000));
}

// The fatal report of a job in the background waits for no key: the read
// would stop the job, and the key wait would run in line mode after fg.
TEST_F(TerminalRun, AFatalReportInTheBackgroundWaitsForNoKey) {
  PaneRun run = ruskelby({{"WCNODEID", "1"}, {"HOMEPATH", "/nonexistent/"}});
  start(under_job_control(run, "\"$0\" \"$1\" & sleep 1", "jobs; wait $!"));
  EXPECT_EQ(status(), "3\n");
  ASSERT_TRUE(pane.wait_for_text("Path not found in module RUSKELBY", 2000));
  for (const std::string& row : pane.rows()) EXPECT_EQ(row.find("Hit any key"), std::string::npos);
}

// Ctrl-Z at the key press: the shell gets its terminal back as it was, and
// after fg the run has its modes and its scroll region again.
TEST_F(TerminalRun, StoppedWhileWaitingGivesTheTerminalBackAndTakesItAgainOnContinuing) {
  PaneRun run = ruskelby({{"WCNODEID", "1"}, {"HOMEPATH", "/nonexistent/bbs/"}});
  run.before = kFullScreen;  // from row 25, so the window scrolls in a region
  std::string dir = shell_quoted(pane.directory());
  start(under_job_control(run, "\"$0\" \"$1\"",
                          "stty -a >" + dir + "/stopped.tmp; mv " + dir + "/stopped.tmp " + dir +
                              "/stopped; sleep 1; fg"));
  ASSERT_TRUE(pane.wait_for_text("Hit any key to return to system"));
  std::string region = pane.format("#{scroll_region_upper} #{scroll_region_lower}");
  ASSERT_NE(region, "0 24");
  pane.send_keys({"C-z"});
  std::string stopped = pane.wait_for_file("stopped");
  EXPECT_NE(stopped.find(" icanon"), std::string::npos) << stopped;
  EXPECT_NE(stopped.find(" echo "), std::string::npos) << stopped;
  expect_no_scroll_region();
  // fg has continued the run by the time the region is set again.
  for (int i = 0; i < 100 && pane.format("#{scroll_region_upper} #{scroll_region_lower}") != region;
       ++i)
    usleep(20000);
  EXPECT_EQ(pane.format("#{scroll_region_upper} #{scroll_region_lower}"), region);
  pane.send_keys({"x"});  // one key, no Enter: the modes are applied again
  EXPECT_EQ(pane.wait_for_file("status", 3000), "3\n");
  expect_modes_restored();
  expect_no_scroll_region();
}

TEST_F(TerminalRun, NoColourSequenceWhereNoColorIsSet) {
  home.build(parse_description("conferences 10\nuser Ann Smith|AM|PM\n"));
  start(tarvendo({{"WCNODEID", "1"}, {"NO_COLOR", "1"}}));
  ASSERT_EQ(status(), "0\n");
  std::vector<PaneRow> cells = pane.cells();
  ASSERT_GE(cells.size(), 4u);
  EXPECT_EQ(row_text(cells[3]), "AM PreScan Required for Ann Smith");
  for (const PaneRow& row : cells) {
    for (const PaneCell& cell : row) {
      EXPECT_EQ(cell.foreground, -1);
      EXPECT_EQ(cell.background, -1);
    }
  }
}

// A taller, wider terminal: the window is the 24 rows that end with the
// cursor's row, 80 columns wide; the rows above it and below it stay.
TEST_F(TerminalRun, TallTerminalPutsTheWindowAboveTheCursorRow) {
  home.build(
      parse_description("conferences 10\n"
                        "user Bob Jones|PM|PM\n"
                        "node 1|Bob Jones|Leeds\n"));
  PaneRun run = ruskelby();
  run.before = "i=1; while [ $i -le 29 ]; do printf 'earlier %02d\\r\\n' $i; i=$((i+1)); done";
  start(run, 100, 40);
  ASSERT_EQ(status(), "0\n");

  std::vector<std::string> expected;
  // The window is rows 7 to 30; row 31 plays row 25.
  for (int n = 1; n <= 6; ++n) expected.push_back(earlier(n));
  for (int n = 14; n <= 29; ++n) expected.push_back(earlier(n));
  for (std::string row :
       {"", "Ruskelby - Version 1.2, 24th Feb 92", "", "Current Caller is Bob Jones from Leeds", "",
        "              PreScanned Mail Packets Disabled", ""})
    expected.push_back(row);
  expected.resize(40);
  EXPECT_EQ(pane.rows(), expected);
  EXPECT_EQ(pane.format("#{scroll_region_upper} #{scroll_region_lower}"), "0 39");
}

// Clearing the window on a wider terminal takes whole rows: nothing of the
// earlier text is left right of column 80.
TEST_F(TerminalRun, WideTerminalClearsWholeRows) {
  home.build(parse_description("conferences 10\nuser Ann Smith|AM|PM\n"));
  PaneRun run = tarvendo();
  run.before =
      "i=1; while [ $i -le 24 ]; do printf '%0100d\\r\\n' $i; i=$((i+1)); done; "
      "printf 'bottom row text'";
  start(run, 100, 25);
  ASSERT_EQ(status(), "0\n");
  EXPECT_EQ(pane.rows(), pane_rows({{2, "Tarvendo - Version 1.2, 24th Feb 93"},
                                    {4, "AM PreScan Required for Ann Smith"},
                                    {5, " 1 AM PreScans Requested"},
                                    {25, "bottom row text"}}));
}

// A terminal shorter than the window shows the part of it where the cursor
// is: the top rows while a run writes there, the bottom rows once it scrolls.
struct ShortTerminalCase {
  const char* what;
  int requests;
};

class ShortTerminal : public TerminalRun,
                      public ::testing::WithParamInterface<ShortTerminalCase> {};

TEST_P(ShortTerminal, ShowsThePartOfTheWindowWhereTheCursorIs) {
  std::string description = "conferences 10\n";
  std::vector<std::string> window = {"", "Tarvendo - Version 1.2, 24th Feb 93", ""};
  for (int n = 1; n <= GetParam().requests; ++n) {
    std::string name = "User " + std::to_string(100 + n);
    description += "user " + name + "|AM|PM\nuser Not " + name + "|PM|AM\n";
    window.push_back("AM PreScan Required for " + name);
  }
  window.push_back(" " + std::to_string(GetParam().requests) + " AM PreScans Requested");
  window.push_back("");  // the cursor's row
  home.build(parse_description(description));
  PaneRun run = tarvendo();
  run.before = kFullScreen;
  start(run, 80, 20);
  ASSERT_EQ(status(), "0\n");

  std::vector<std::string> expected;
  if (window.size() <= 20) {
    expected = window;
    expected.resize(20);
  } else {
    expected.assign(window.end() - 20, window.end());
  }
  EXPECT_EQ(pane.rows(), expected);
  EXPECT_EQ(pane.format("#{scroll_region_upper} #{scroll_region_lower}"), "0 19");
}

INSTANTIATE_TEST_SUITE_P(Runs, ShortTerminal,
                         ::testing::Values(ShortTerminalCase{"OutputAtTheTop", 3},
                                           ShortTerminalCase{"OutputPastTheLastRow", 18},
                                           ShortTerminalCase{"WindowScrolled", 30}),
                         [](const ::testing::TestParamInfo<ShortTerminalCase>& info) {
                           return info.param.what;
                         });

}  // namespace
}  // namespace bbs::testing
