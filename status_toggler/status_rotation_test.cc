// The rotation table, and the write-back in whole runs on a memory file
// system: what is written, from which status, and what a refusal leaves.
#include "status_rotation.h"

#include <gtest/gtest.h>

#include "fakes.h"
#include "ruskelby.h"

namespace bbs {
namespace {

using testing::FakeHost;
using testing::FileOperation;

// The table without files. Each text is compared whole, length included, so anything but an exact
// AM or PM takes the last branch and becomes AM.
TEST(RotationTable, FirstAmThenPmThenEverythingElse) {
  struct Case {
    std::string status;
    const char* message;
    const char* next;
  };
  // The case with the NUL needs its explicit length 3; built from the bare literal it would be
  // plain AM and expect the wrong row.
  for (const Case& c : {Case{"AM", "Afternoon PreScanned Packets Enabled", "PM"},
                        Case{"PM", "PreScanned Mail Packets Disabled", "NO"},
                        Case{"NO", "Morning PreScanned Packets Enabled", "AM"},
                        Case{"", "Morning PreScanned Packets Enabled", "AM"},
                        Case{"am", "Morning PreScanned Packets Enabled", "AM"},
                        Case{"AM ", "Morning PreScanned Packets Enabled", "AM"},
                        Case{std::string("AM\0", 3), "Morning PreScanned Packets Enabled", "AM"},
                        Case{"P", "Morning PreScanned Packets Enabled", "AM"}}) {
    Rotation r = rotation_of(c.status);
    // The left side is a string_view, so this compares characters, not addresses.
    EXPECT_EQ(r.console_message, c.message) << c.status;
    EXPECT_EQ(r.new_status, c.next) << c.status;
  }
}

// One caller, Bob, on node 1 with status AM, in a user file of three 880-byte stretches. His data
// lies in the middle one, so a write that strays to either side shows up in a comparison of the
// whole file.
class StatusWriteBack : public ::testing::Test {
 protected:
  StatusWriteBack() {
    // The tests' stride of 880 depends on this size; with another size the offsets below may no
    // longer fit.
    host.files.put("BBS/ConfDesc.dat", std::string(1500, 'c'));
    std::string nodes(238 * 2, '\x01');
    nodes.replace(253, 4,
                  "\x03"
                  "Bob");
    host.files.put("BBS/NodeInfo.dat", nodes);
    users = std::string(880 * 3, '\x01');
    // The four bytes at 884 to 887 are the length 3 and the name.
    users.replace(880 + 4, 4,
                  "\x03"
                  "Bob");
    // The status takes 1139 to 1141: length byte, A, M. The literal is split because A would be
    // taken into the hex escape.
    users.replace(880 + 259, 3,
                  "\x02"
                  "AM");
    host.files.put("BBS/Data/AllUsers.dat", users);
  }
  FakeHost host;
  std::string users;
};

TEST_F(StatusWriteBack, WritesExactlyThreeBytesInOneWriteLengthByteFirst) {
  // Marks where the run's own transfers begin, so that earlier ones are not counted.
  std::size_t before = host.files.transfers().size();
  EXPECT_EQ(host.run(kRuskelbyTexts, "1", run_ruskelby), kExitNormal);
  std::string expected = users;
  expected.replace(880 + 259, 3,
                   "\x02"
                   "PM");
  EXPECT_EQ(host.files.contents("BBS/Data/AllUsers.dat"), expected);
  std::vector<testing::Transfer> user_writes;
  for (std::size_t i = before; i < host.files.transfers().size(); ++i) {
    const testing::Transfer& t = host.files.transfers()[i];
    // A transfer without bytes is a read, so only writes to the user file are gathered.
    if (t.path == "BBS/Data/AllUsers.dat" && !t.bytes.empty()) user_writes.push_back(t);
  }
  // ASSERT rather than EXPECT, because the next lines index the first element.
  ASSERT_EQ(user_writes.size(), 1u);
  EXPECT_EQ(user_writes[0].offset, 880u + 259u);
  EXPECT_EQ(user_writes[0].bytes, "\x02PM");
}

// The status bytes are held from before their read to the write-back, over
// the length byte and the most letters it can count; a dry run holds none.
TEST_F(StatusWriteBack, HoldsTheStatusFromItsReadToTheWriteBack) {
  EXPECT_EQ(host.run(kRuskelbyTexts, "1", run_ruskelby), kExitNormal);
  ASSERT_EQ(host.files.holds_taken().size(), 1u);
  const testing::Hold& hold = host.files.holds_taken()[0];
  EXPECT_EQ(hold.path, "BBS/Data/AllUsers.dat");
  EXPECT_EQ(hold.offset, 880u + 259u);
  EXPECT_EQ(hold.count, 256u);
  const auto& transfers = host.files.transfers();
  for (std::size_t i = hold.transfers_before; i < transfers.size(); ++i)
    EXPECT_NE(transfers[i].path, "BBS/NodeInfo.dat") << "the lookup is done before the hold";
  bool read_after = false;
  for (std::size_t i = hold.transfers_before; i < transfers.size(); ++i)
    read_after |= transfers[i].path == "BBS/Data/AllUsers.dat" && transfers[i].bytes.empty() &&
                  transfers[i].offset <= 880u + 259u &&
                  880u + 259u < transfers[i].offset + transfers[i].count;
  EXPECT_TRUE(read_after) << "the status is read under the hold";
}

TEST_F(StatusWriteBack, ADryRunHoldsNothing) {
  EXPECT_EQ(host.run(kRuskelbyTexts, "1 --dry-run", run_ruskelby), kExitNormal);
  EXPECT_TRUE(host.files.holds_taken().empty());
}

// Another node's run that keeps the record past the wait: the fatal report,
// nothing written, nothing logged.
TEST_F(StatusWriteBack, ARecordHeldPastTheWaitEndsTheRunUnchanged) {
  host.files.fail("BBS/Data/AllUsers.dat", FileOperation::Hold, FsError::ShareViolation);
  EXPECT_EQ(host.run(kRuskelbyTexts, "1", run_ruskelby), kExitUnforeseenFailure);
  EXPECT_NE(host.terminal.written.find("Permission denied in module RUSKELBY at address 0004:000A"),
            std::string::npos)
      << host.terminal.written;
  EXPECT_EQ(host.files.contents("BBS/Data/AllUsers.dat"), users);
  EXPECT_FALSE(host.files.exists("BBS/Activity.001"));
}

// The host BBS changes the caller's status while the scan goes on: the
// status that is rotated is the one in the file after the scan, not the one
// in the block that the scan read.
TEST_F(StatusWriteBack, RotatesTheStatusAsTheFileHoldsItAfterTheScan) {
  bool changed = false;
  host.files.after_read("BBS/Data/AllUsers.dat", [&](std::uint64_t offset, std::size_t count) {
    // Acts on the first read that covers the whole status, from 1139 up to 1142; a read of 2640
    // bytes from 0 would do. The flag keeps a read after the write-back from putting PM back.
    if (changed || offset > 880 + 259 || offset + count < 880 + 262) return;
    host.files.bytes_of("BBS/Data/AllUsers.dat").replace(880 + 259, 3, "\x02PM");
    changed = true;
  });
  EXPECT_EQ(host.run(kRuskelbyTexts, "1", run_ruskelby), kExitNormal);
  ASSERT_TRUE(changed);
  // From PM the step is to NO. Had the run used the AM of the scanned block, it would have
  // announced Afternoon and written PM.
  EXPECT_NE(host.terminal.written.find("PreScanned Mail Packets Disabled"), std::string::npos);
  EXPECT_EQ(host.files.contents("BBS/Data/AllUsers.dat").substr(880 + 259, 3), "\x02NO");
}

// Neither the log nor the caller hears of a change that did not happen.
TEST_F(StatusWriteBack, AUserFileThatRefusesTheWriteEndsTheRunBeforeTheLineAndTheMessage) {
  // Bob's step from AM would announce a text ending in Enabled, so that word's absence shows that
  // the message was held back.
  host.files.fail("BBS/Data/AllUsers.dat", FileOperation::Write, FsError::AccessDenied);
  EXPECT_EQ(host.run(kRuskelbyTexts, "1", run_ruskelby), kExitUnforeseenFailure);
  EXPECT_NE(host.terminal.written.find("\r\nPath/File access error in module RUSKELBY at address "
                                       "0004:0006\r\n"),
            std::string::npos);
  EXPECT_EQ(host.terminal.written.find("Enabled"), std::string::npos) << host.terminal.written;
  EXPECT_EQ(host.files.contents("BBS/Data/AllUsers.dat"), users);
  EXPECT_FALSE(host.files.exists("BBS/Activity.001"));
  // Error.log belongs to foreseen stops; this ending reports on the terminal alone.
  EXPECT_FALSE(host.files.exists("BBS/Error.log"));
}

// The status has moved, and the caller is told so before the line fails;
// the report names the step that failed after it.
TEST_F(StatusWriteBack, AnActivityLineThatCannotBeWrittenComesAfterTheWriteBack) {
  host.files.limit_space("BBS/Activity.001", 0);
  EXPECT_EQ(host.run(kRuskelbyTexts, "1", run_ruskelby), kExitUnforeseenFailure);
  EXPECT_NE(host.terminal.written.find("Afternoon PreScanned Packets Enabled\r\n\r\nDisk full in "
                                       "module RUSKELBY at address 0002:0006\r\n"),
            std::string::npos)
      << host.terminal.written;
  std::string expected = users;
  expected.replace(880 + 259, 3,
                   "\x02"
                   "PM");
  EXPECT_EQ(host.files.contents("BBS/Data/AllUsers.dat"), expected);
  // The log this run created is not left behind empty.
  EXPECT_FALSE(host.files.exists("BBS/Activity.001"));
}

// A refused open and a refused line are told apart by the address: 0002:0003 here, 0002:0006 in
// the test before.
TEST_F(StatusWriteBack, AnActivityLogThatCannotBeOpenedStopsBeforeTheMessage) {
  host.files.fail("BBS/Activity.001", FileOperation::Open, FsError::ShareViolation);
  EXPECT_EQ(host.run(kRuskelbyTexts, "1", run_ruskelby), kExitUnforeseenFailure);
  EXPECT_EQ(host.terminal.written.find("Enabled"), std::string::npos);
  EXPECT_NE(host.terminal.written.find("Permission denied in module RUSKELBY at address "
                                       "0002:0003"),
            std::string::npos);
  // Still AM, because the log is opened before the status is written.
  EXPECT_EQ(host.files.contents("BBS/Data/AllUsers.dat"), users);
}

}  // namespace
}  // namespace bbs
