// The foreseen stop with its Error.log entry.
#include "foreseen_stop.h"

#include <gtest/gtest.h>

#include "fakes.h"
#include "stops.h"

namespace bbs {
namespace {

using testing::FakeHost;
using testing::FileOperation;

// Must match the dashes that log_error_and_stop writes ahead of each entry.
const std::string kRule(79, '-');

// Runs the stop against a fake host. The members are built in declaration order, so host comes
// first: console takes its terminal, and context takes both.
class ForeseenStop : public ::testing::Test {
 protected:
  ForeseenStop() : console(host.terminal), context(testing::context_for(host, console)) {
    host.clock.reading = ClockReading{1993, 2, 24, 14, 5, 0, 0};
  }
  // Turns the thrown RunEnded into its exit status; -1 would mean that the stop returned. No cause
  // is passed.
  int stop(const char* message) {
    try {
      log_error_and_stop(context, message);
    } catch (const RunEnded& ended) {
      return ended.status;
    }
    return -1;
  }
  std::string entry(const std::string& time, const std::string& message) {
    // The date reads day, month, year, so 24 February 1993 is 24-02-93.
    return kRule + "\r\n" + time + " Tarvendo Version 1.2 on 24-02-93\r\n" + message + "\r\n";
  }
  FakeHost host;
  StreamConsole console;
  RunContext context;
};

TEST_F(ForeseenStop, ShowsTheAlertAndStartsErrorLogWithOneEntry) {
  EXPECT_EQ(stop("*** CONFDESC.DAT Not Found! ***"), kExitForeseenStop);
  EXPECT_EQ(host.terminal.written, "\r\n*** CONFDESC.DAT Not Found! ***\r\n\a\r\n");
  EXPECT_EQ(host.files.contents("BBS/Error.log"),
            entry("14:05", "*** CONFDESC.DAT Not Found! ***"));
}

TEST_F(ForeseenStop, AnEmptyErrorLogIsWrittenAnew) {
  host.files.put("BBS/Error.log", "");
  stop("m");
  EXPECT_EQ(host.files.contents("BBS/Error.log"), entry("14:05", "m"));
}

TEST_F(ForeseenStop, EntriesFollowEarlierOnesAndOverwriteAnEndMark) {
  // The entry takes the place of the trailing 0x1a; left in front, that mark would end the text
  // before the new entry.
  host.files.put("BBS/Error.log", "old\r\n\x1a");
  stop("m");
  EXPECT_EQ(host.files.contents("BBS/Error.log"), "old\r\n" + entry("14:05", "m"));
}

TEST_F(ForeseenStop, TheTimeIsRoundedToTheNearestSecondFirst) {
  // Rounding up the 59 seconds carries into the minute, hence 14:08; cutting the seconds off first
  // would log 14:07.
  host.clock.reading = ClockReading{1993, 2, 24, 14, 7, 59, 60};
  stop("m");
  EXPECT_EQ(host.files.contents("BBS/Error.log"), entry("14:08", "m"));
}

TEST_F(ForeseenStop, RuskelbyWritesItsOwnNameAndTheDateInTwoDigits) {
  context.program_name = "Ruskelby";
  host.clock.reading = ClockReading{1993, 3, 3, 9, 5, 0, 0};
  stop("m");
  EXPECT_EQ(host.files.contents("BBS/Error.log"),
            kRule + "\r\n09:05 Ruskelby Version 1.2 on 03-03-93\r\nm\r\n");
}

TEST_F(ForeseenStop, AnErrorLogThatCannotBeWrittenEndsInTheFatalReportAfterTheAlert) {
  // The failed open throws its own RunEnded, which is rethrown with only its reason changed, so
  // its status replaces kExitForeseenStop.
  host.files.fail("BBS/Error.log", FileOperation::Open, FsError::AccessDenied);
  EXPECT_EQ(stop("m"), kExitUnforeseenFailure);
  EXPECT_EQ(host.terminal.written,
            "\r\nm\r\n\a\r\n\r\nPath/File access error in module TARVENDO at address "
            "0001:0003\r\n");
}

}  // namespace
}  // namespace bbs
