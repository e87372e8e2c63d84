// The start-up: the argument, the home directory and the node number, and
// what each outcome leaves on the screen and in Error.log.
#include "start_up.h"

#include <gtest/gtest.h>

#include "fakes.h"
#include "program.h"
#include "stops.h"

namespace bbs {
namespace {

using testing::FakeHost;

// Runs the start-up through a FakeHost and checks the exit status, the screen and error text and
// the files. start hands host.run an argument tail, with keep_context as the run flow; when the
// start-up gets that far, the context is copied into reached and flow_ran is set. Nothing clears
// reached between runs, so a test must see flow_ran true before it reads reached.
const ProgramTexts kTexts{"24th Feb 93",
                          "1.2",
                          "Tarvendo",
                          "TARVENDO 1    / for @STATE@ field or",
                          "TARVENDO 2    / for @MEMO2@ usage.",
                          true,
                          "",
                          ""};

// The context that reached the run flow, if any.
RunContext reached;
bool flow_ran = false;
void keep_context(const RunContext& context) {
  reached = context;
  flow_ran = true;
}

// flow_ran is cleared first because keep_context can only set it: a stopped run after a good one
// would otherwise seem to have reached the flow.
int start(FakeHost& host, std::string_view tail) {
  flow_ran = false;
  return host.run(kTexts, tail, keep_context);
}

// kTexts holds the two usage lines without their indent, so write_usage has to supply it.
const char* const kUsage =
    "\r\nCorrect Syntax is:\r\n\r\n"
    "              TARVENDO 1    / for @STATE@ field or\r\n"
    "              TARVENDO 2    / for @MEMO2@ usage.\r\n\r\n";

// "2x" counts as 2, "1\rjunk" is cut at the carriage return, and "&H1 2" is taken as 1 although
// plain "1 2" is refused below.
TEST(StartUpArgument, AcceptedArguments) {
  struct Case {
    const char* tail;
    FieldSelector selector;
  };
  // Any value from 1 to 2 but 1 itself takes the @MEMO2@ field.
  for (const Case& c :
       {Case{"1", FieldSelector::State}, Case{"2", FieldSelector::Memo2},
        Case{"1.5", FieldSelector::Memo2}, Case{"1.0000001", FieldSelector::Memo2},
        Case{"2.0", FieldSelector::Memo2}, Case{"2x", FieldSelector::Memo2},
        Case{"   2", FieldSelector::Memo2}, Case{"1E0", FieldSelector::State},
        Case{"1\rjunk", FieldSelector::State}, Case{"&H1 2", FieldSelector::State}}) {
    FakeHost host;
    EXPECT_EQ(start(host, c.tail), kExitNormal) << c.tail;
    ASSERT_TRUE(flow_ran) << c.tail;
    EXPECT_EQ(reached.field_selector, c.selector) << c.tail;
  }
}

TEST(StartUpArgument, RefusedArgumentsShowTheUsageAndTouchNoFile) {
  for (const char* tail : {"", "0", "0.5", "3", "A", "1 2", "-1", "1E400", "2.0001"}) {
    FakeHost host;
    // With the node number missing too, kExitUsage shows that the argument is judged before
    // WCNODEID.
    host.environment.variables.erase("WCNODEID");
    EXPECT_EQ(start(host, tail), kExitUsage) << tail;
    EXPECT_FALSE(flow_ran);
    EXPECT_EQ(host.terminal.written, kUsage) << tail;
    EXPECT_FALSE(host.files.exists("BBS/Error.log"));
    // A log that was created and removed again would pass the check on its name; the count of
    // openings catches it.
    EXPECT_EQ(host.files.opens(), 0);
  }
}

TEST(StartUpEnvironment, TakesTheEnvironmentAsItIs) {
  FakeHost host;
  host.environment.variables["WCNODEID"] = " 7 ";
  host.environment.variables["HOMEPATH"] = "C:\\Bbs\\";
  start(host, "1");
  ASSERT_TRUE(flow_ran);
  EXPECT_EQ(reached.node_id, " 7 ");
  EXPECT_EQ(reached.home_path, "C:\\Bbs\\");
  EXPECT_EQ(reached.data_path, "C:\\Bbs\\Data\\");
  EXPECT_EQ(reached.program_name, "Tarvendo");
  EXPECT_EQ(reached.build_date, "24th Feb 93");
}

TEST(StartUpEnvironment, AHomePathNamingADirectoryGetsItsFinalSeparator) {
  struct Case {
    const char* home;
    const char* taken;
  };
  // A backslash is added even after a path written with slashes. A final slash or a drive's colon
  // already counts as a separator, so "C:" gives "C:Data\", relative to that drive's current
  // directory.
  for (const Case& c : {Case{"BBS", "BBS\\"}, Case{"BBS/Data", "BBS/Data\\"},
                        Case{"BBS\\", "BBS\\"}, Case{"BBS/", "BBS/"}, Case{"C:", "C:"}}) {
    FakeHost host;
    host.environment.variables["HOMEPATH"] = c.home;
    start(host, "1");
    ASSERT_TRUE(flow_ran) << c.home;
    EXPECT_EQ(reached.home_path, c.taken) << c.home;
    EXPECT_EQ(reached.data_path, std::string(c.taken) + "Data\\") << c.home;
  }
}

// Without its separator a HOMEPATH must name a directory: any other text
// would have the names run into it, beside the BBS.
TEST(StartUpEnvironment, AHomePathThatNamesNoDirectoryStopsTheRunAndTouchesNoFile) {
  // "BBS\\ ": cmd's `set HOMEPATH=C:\BBS\ `, which Windows reads as the
  // directory BBS and a file below it as one in the folder " ".
  for (const char* home : {"BB", "BBS/Data/AllUsers.dat", "BBS/nosuch", "BBS\\ ", "BBS "}) {
    FakeHost host;
    host.environment.variables["HOMEPATH"] = home;
    host.files.put("BBS/Data/AllUsers.dat", "x");
    host.files.add_directory("BBS/ ");
    host.files.add_directory("BBS ");
    EXPECT_EQ(start(host, "1"), kExitForeseenStop) << home;
    EXPECT_FALSE(flow_ran) << home;
    EXPECT_EQ(host.terminal.errors,
              "tarvendo: HOMEPATH \"" + std::string(home) + "\" names no directory\n");
    EXPECT_EQ(host.files.opens(), 0) << home;
    EXPECT_FALSE(host.files.exists("BBS/Error.log"));
  }
}

TEST(StartUpEnvironment, NoHomePathMeansTheCurrentDirectory) {
  FakeHost host;
  host.environment.variables.erase("HOMEPATH");
  start(host, "1");
  ASSERT_TRUE(flow_ran);
  EXPECT_EQ(reached.home_path, "");
  EXPECT_EQ(reached.data_path, "Data\\");
}

TEST(StartUpEnvironment, AMissingOrEmptyNodeNumberIsAForeseenStop) {
  for (bool absent : {true, false}) {
    FakeHost host;
    if (absent) {
      host.environment.variables.erase("WCNODEID");
    } else {
      host.environment.variables["WCNODEID"] = "";
    }
    EXPECT_EQ(start(host, "1"), kExitForeseenStop);
    EXPECT_FALSE(flow_ran);
    EXPECT_EQ(host.terminal.written, "\r\n*** WCNODEID Not Set! ***\r\n\a\r\n");
    std::string log = host.files.contents("BBS/Error.log");
    // The log is searched only for the message, without the bell that the screen text carries.
    EXPECT_NE(log.find("\r\n*** WCNODEID Not Set! ***\r\n"), std::string::npos);
  }
}

// The log's name is the last three characters: one with a separator in
// them would name a file in another folder. Nothing is opened.
TEST(StartUpEnvironment, ANodeIdThatPutsASeparatorInTheLogNameStopsTheRun) {
  struct Case {
    const char* id;
    const char* name;  // the log's name; empty when the run goes on
  };
  for (const Case& c :
       {Case{"x/y", "Activity.x/y"}, Case{"x\\y", "Activity.x\\y"}, Case{"/", "Activity.00/"},
        Case{"9/12", "Activity./12"}, Case{"a/bcd", ""}, Case{"abc", ""}, Case{"1", ""}}) {
    FakeHost host;
    host.environment.variables["WCNODEID"] = c.id;
    int status = start(host, "1");
    if (*c.name == '\0') {
      EXPECT_TRUE(flow_ran) << c.id;
      continue;
    }
    EXPECT_EQ(status, kExitForeseenStop) << c.id;
    EXPECT_FALSE(flow_ran) << c.id;
    std::string reason = "WCNODEID \"" + std::string(c.id) + "\" would name the activity log \"" +
                         c.name + "\", a path into another folder";
    EXPECT_EQ(host.terminal.errors, "tarvendo: " + reason + "\n") << c.id;
    EXPECT_EQ(host.terminal.written.find("\r\n" + reason), 0u) << c.id;
    EXPECT_EQ(host.files.opens(), 0) << c.id;
  }
}

TEST(StartUpArgument, TarvendoClearsTheScreenInYellowBeforeTheUsage) {
  FakeHost host;
  host.terminal.is_terminal = true;
  host.terminal.cursor = CursorPosition{10, 1};
  start(host, "9");
  // The clear puts the usage at the top, in yellow: its first row stays empty.
  std::size_t yellow = host.terminal.written.find("\x1b[0;93;40m");
  // The usage text opens with a line end, so after the clear its heading lands on row 2. Colour 14
  // on black gives 93 and 40 in the sequence searched for above.
  std::size_t usage = host.terminal.written.find("\x1b[2;1HCorrect Syntax is:");
  ASSERT_NE(usage, std::string::npos);
  EXPECT_LT(yellow, usage);
}

}  // namespace
}  // namespace bbs
