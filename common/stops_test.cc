// The foreseen stop with its Error.log entry, the report of an unforeseen
// failure, and the key press that follows it at a console.
#include "stops.h"

#include <gtest/gtest.h>

#include "byte_file.h"
#include "fakes.h"
#include "program.h"

namespace bbs {
namespace {

using testing::FakeHost;
using testing::FileOperation;

const std::string kRule(79, '-');

class ForeseenStop : public ::testing::Test {
 protected:
  ForeseenStop() : console(host.terminal), context(testing::context_for(host, console)) {
    host.clock.reading = ClockReading{1993, 2, 24, 14, 5, 0, 0};
  }
  int stop(const char* message) {
    try {
      log_error_and_stop(context, message);
    } catch (const RunEnded& ended) {
      return ended.status;
    }
    return -1;
  }
  std::string entry(const std::string& time, const std::string& message) {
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
  host.files.put("BBS/Error.log", "old\r\n\x1a");
  stop("m");
  EXPECT_EQ(host.files.contents("BBS/Error.log"), "old\r\n" + entry("14:05", "m"));
}

TEST_F(ForeseenStop, TheTimeIsRoundedToTheNearestSecondFirst) {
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
  host.files.fail("BBS/Error.log", FileOperation::Open, FsError::AccessDenied);
  EXPECT_EQ(stop("m"), kExitUnforeseenFailure);
  EXPECT_EQ(host.terminal.written,
            "\r\nm\r\n\a\r\n\r\nPath/File access error in module TARVENDO at address "
            "0001:0003\r\n");
}

TEST(ClockText, HundredthsRoundIntoTheSecondsAndTheCarryRunsOn) {
  EXPECT_EQ(clock_text({1993, 1, 1, 11, 59, 59, 49}), "11:59:59");
  EXPECT_EQ(clock_text({1993, 1, 1, 11, 59, 59, 50}), "12:00:00");
  EXPECT_EQ(clock_text({1993, 1, 1, 23, 59, 59, 50}), "24:00:00");
  EXPECT_EQ(date_text({2026, 12, 5, 0, 0, 0, 0}), "05-12-26");
}

TEST(LocationText, FourCapitalHexDigitsEach) {
  EXPECT_EQ(location_text({Site::BatchFile, Step::Remove}), "0007:0008");
}

// A run that fails opening its first file: the fatal report, then at a
// console the key press.
void failing_flow(const RunContext& context) {
  file_has_data(context, "NOWHERE\\x", Site::ConferenceFile);
}

TEST(UnforeseenFailure, AtAConsoleWaitsForOneKeyAfterTheReport) {
  FakeHost host;
  host.terminal.input_terminal = true;
  host.terminal.is_terminal = true;
  host.terminal.cursor = CursorPosition{1, 1};
  ProgramTexts texts{"d", "1.2", "Ruskelby", "u1", "u2", false};
  EXPECT_EQ(host.run(texts, "1", failing_flow), kExitUnforeseenFailure);
  EXPECT_EQ(host.terminal.keys_waited, 1);
  // The cursor waits right after the prompt, not on the row below it.
  const std::string& at_key = host.terminal.written_at_key;
  std::string_view prompt = "Hit any key to return to system";
  ASSERT_GE(at_key.size(), prompt.size());
  EXPECT_EQ(at_key.substr(at_key.size() - prompt.size()), prompt);
  EXPECT_FALSE(host.files.exists("BBS/Error.log"));
  EXPECT_EQ(host.terminal.errors, "") << "the screen says it already";
}

TEST(UnforeseenFailure, RedirectedDoesNotWait) {
  FakeHost host;
  host.terminal.input_terminal = true;
  ProgramTexts texts{"d", "1.2", "Ruskelby", "u1", "u2", false};
  EXPECT_EQ(host.run(texts, "1", failing_flow), kExitUnforeseenFailure);
  EXPECT_EQ(host.terminal.keys_waited, 0);
  EXPECT_EQ(host.terminal.written,
            "\r\nPath not found in module RUSKELBY at address 0003:0001\r\n");
  EXPECT_EQ(host.terminal.errors,
            "ruskelby: Path not found (ConfDesc.dat, the existence test; "
            "0003:0001)\n");
}

TEST(LocationWords, NameTheFileAndTheStep) {
  EXPECT_EQ(location_words({Site::UserFile, Step::Open}), "Data\\AllUsers.dat, opening");
  EXPECT_EQ(location_words({Site::ErrorLog, Step::Test}), "Error.log, the existence test");
  EXPECT_EQ(location_words({Site::BatchFile, Step::Close}), "PreScan.bat, closing");
}

}  // namespace
}  // namespace bbs
