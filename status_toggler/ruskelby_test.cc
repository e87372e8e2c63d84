// The rotation table and the write-back on a memory file system.
#include "ruskelby.h"

#include <gtest/gtest.h>

#include "fakes.h"
#include "status_rotation.h"

namespace bbs {
namespace {

using testing::FakeHost;
using testing::FileOperation;

// Checks rotation_of alone, without a host. Only the exact texts AM and PM have steps of their
// own, so lower case, a trailing blank, a lone P and the empty text fall through to AM, just as NO
// does.
TEST(RotationTable, FirstAmThenPmThenEverythingElse) {
  struct Case {
    std::string status;
    const char* message;
    const char* next;
  };
  // The length 3 given for the case with the NUL keeps that character in the text; without it the
  // string would end after two letters and match AM.
  for (const Case& c : {Case{"AM", "Afternoon PreScanned Packets Enabled", "PM"},
                        Case{"PM", "PreScanned Mail Packets Disabled", "NO"},
                        Case{"NO", "Morning PreScanned Packets Enabled", "AM"},
                        Case{"", "Morning PreScanned Packets Enabled", "AM"},
                        Case{"am", "Morning PreScanned Packets Enabled", "AM"},
                        Case{"AM ", "Morning PreScanned Packets Enabled", "AM"},
                        Case{std::string("AM\0", 3), "Morning PreScanned Packets Enabled", "AM"},
                        Case{"P", "Morning PreScanned Packets Enabled", "AM"}}) {
    Rotation r = rotation_of(c.status);
    EXPECT_EQ(r.console_message, c.message) << c.status;
    EXPECT_EQ(r.new_status, c.next) << c.status;
  }
}

// A host with Bob on node 1 and his status at AM. The fill byte \x01 makes an untouched length
// byte read 1, so the other user names are one character long and cannot equal Bob.
class RuskelbyRun : public ::testing::Test {
 protected:
  RuskelbyRun() {
    // Only the size matters here: it sets the user record length, and the offsets below count on
    // 1500 bytes giving 880.
    host.files.put("BBS/ConfDesc.dat", std::string(1500, 'c'));
    std::string nodes(238 * 2, '\x01');
    // Node 1's name begins at 253 = 238 + 15, in the second stretch of 238 bytes.
    nodes.replace(253, 4,
                  "\x03"
                  "Bob");
    host.files.put("BBS/NodeInfo.dat", nodes);
    users = std::string(880 * 3, '\x01');
    // The literal is split because B is a hex digit: written as one, \x03B would be read as a
    // single character.
    users.replace(880 + 4, 4,
                  "\x03"
                  "Bob");
    users.replace(880 + 259, 3,
                  "\x02"
                  "AM");
    host.files.put("BBS/Data/AllUsers.dat", users);
  }
  FakeHost host;
  // The user file as first stored, kept as the measure for what a run leaves behind.
  std::string users;
};

TEST_F(RuskelbyRun, WritesExactlyThreeBytesOneAtATimeAfterTheLogLine) {
  int writes = host.files.writes();
  EXPECT_EQ(host.run(kRuskelbyTexts, "1", run_ruskelby), kExitNormal);
  std::string expected = users;
  expected.replace(880 + 259, 3,
                   "\x02"
                   "PM");
  EXPECT_EQ(host.files.contents("BBS/Data/AllUsers.dat"), expected);
  // Three single-byte writes to the user file, one to the activity log.
  EXPECT_EQ(host.files.writes() - writes, 4);
}

// Neither the log nor the caller hears of a change that did not happen.
TEST_F(RuskelbyRun, AUserFileThatRefusesTheWriteEndsTheRunBeforeTheLineAndTheMessage) {
  // The log is already open when this write is refused, yet no Activity.001 may remain.
  host.files.fail("BBS/Data/AllUsers.dat", FileOperation::Write, FsError::AccessDenied);
  EXPECT_EQ(host.run(kRuskelbyTexts, "1", run_ruskelby), kExitUnforeseenFailure);
  EXPECT_NE(host.terminal.written.find("\r\nPath/File access error in module RUSKELBY at address "
                                       "0004:0006\r\n"),
            std::string::npos);
  EXPECT_EQ(host.terminal.written.find("Enabled"), std::string::npos) << host.terminal.written;
  EXPECT_EQ(host.files.contents("BBS/Data/AllUsers.dat"), users);
  EXPECT_FALSE(host.files.exists("BBS/Activity.001"));
  EXPECT_FALSE(host.files.exists("BBS/Error.log"));
}

// The status has moved; the report names the step that failed after it.
TEST_F(RuskelbyRun, AnActivityLineThatCannotBeWrittenComesAfterTheWriteBack) {
  // With no room at all the log still opens, so the run gets past the write-back, AM to PM, and
  // fails only at the log line.
  host.files.limit_space("BBS/Activity.001", 0);
  EXPECT_EQ(host.run(kRuskelbyTexts, "1", run_ruskelby), kExitUnforeseenFailure);
  EXPECT_NE(host.terminal.written.find("\r\nDisk full in module RUSKELBY at address 0002:0006\r\n"),
            std::string::npos)
      << host.terminal.written;
  EXPECT_EQ(host.terminal.written.find("Enabled"), std::string::npos) << host.terminal.written;
  std::string expected = users;
  expected.replace(880 + 259, 3,
                   "\x02"
                   "PM");
  EXPECT_EQ(host.files.contents("BBS/Data/AllUsers.dat"), expected);
  // The log this run created is not left behind empty.
  EXPECT_FALSE(host.files.exists("BBS/Activity.001"));
}

// The log is opened before the write-back, so a refused open must leave the user file as it was,
// still at AM.
TEST_F(RuskelbyRun, AnActivityLogThatCannotBeOpenedStopsBeforeTheMessage) {
  host.files.fail("BBS/Activity.001", FileOperation::Open, FsError::ShareViolation);
  EXPECT_EQ(host.run(kRuskelbyTexts, "1", run_ruskelby), kExitUnforeseenFailure);
  EXPECT_EQ(host.terminal.written.find("Enabled"), std::string::npos);
  EXPECT_NE(host.terminal.written.find("Permission denied in module RUSKELBY at address "
                                       "0002:0003"),
            std::string::npos);
  EXPECT_EQ(host.files.contents("BBS/Data/AllUsers.dat"), users);
}

}  // namespace
}  // namespace bbs
