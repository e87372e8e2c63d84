// ByteFile and the existence test on a memory file system, failures
// injected through the seam.
#include "byte_file.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>

#include "fakes.h"

namespace bbs {
namespace {

using testing::FakeHost;
using testing::FileOperation;

class ByteFiles : public ::testing::Test {
 protected:
  ByteFiles() : console(host.terminal), context(testing::context_for(host, console)) {}

  // Runs the body, expecting the unforeseen-failure stop with this report.
  template <typename Body>
  void expect_failure(Body body, const std::string& report) {
    try {
      body();
      FAIL() << "no stop";
    } catch (const RunEnded& ended) {
      EXPECT_EQ(ended.status, kExitUnforeseenFailure);
    }
    EXPECT_EQ(host.terminal.written, "\r\n" + report + "\r\n");
  }

  FakeHost host;
  StreamConsole console;
  RunContext context;
};

// The test opens, creates and removes nothing: an empty file may be one that
// the host has just emptied to write it anew, and removing it would lose
// what the host writes next. Openings and removals that would fail show it.
TEST_F(ByteFiles, ExistenceTestOpensCreatesAndRemovesNothing) {
  struct Case {
    const char* name;
    std::optional<std::string> before;
    bool has_data;
  };
  for (const Case& c : {Case{"absent", std::nullopt, false}, Case{"empty", "", false},
                        Case{"one byte", "x", true}}) {
    FakeHost fresh;
    StreamConsole out(fresh.terminal);
    RunContext in_fresh = testing::context_for(fresh, out);
    if (c.before) fresh.files.put("BBS/ConfDesc.dat", *c.before);
    fresh.files.fail("BBS/ConfDesc.dat", FileOperation::Open, FsError::AccessDenied);
    fresh.files.fail("BBS/ConfDesc.dat", FileOperation::Remove, FsError::AccessDenied);
    EXPECT_EQ(file_has_data(in_fresh, "BBS\\ConfDesc.dat", Site::ConferenceFile), c.has_data)
        << c.name;
    EXPECT_EQ(fresh.files.exists("BBS/ConfDesc.dat"), c.before.has_value()) << c.name;
    EXPECT_EQ(fresh.files.contents("BBS/ConfDesc.dat"), c.before.value_or("")) << c.name;
    EXPECT_EQ(fresh.files.opens(), 0) << c.name;
  }
}

TEST_F(ByteFiles, ExistenceTestInAMissingDirectoryIsPathNotFound) {
  expect_failure([&] { file_has_data(context, "NOWHERE\\ConfDesc.dat", Site::ConferenceFile); },
                 "Path not found in module TARVENDO at address 0003:0001");
}

TEST_F(ByteFiles, ExistenceTestOfAFolderIsAnAccessError) {
  host.files.add_directory("BBS/ConfDesc.dat");
  expect_failure([&] { file_has_data(context, "BBS\\ConfDesc.dat", Site::ConferenceFile); },
                 "Path/File access error in module TARVENDO at address 0003:0001");
}

TEST_F(ByteFiles, BytesAtOrBeyondTheEndReadAsZero) {
  host.files.put("BBS/f", "ab");
  ByteFile file = ByteFile::open(context, "BBS\\f", Site::UserFile);
  EXPECT_EQ(file.read_byte(1), 'a');
  EXPECT_EQ(file.read_byte(2.4), 'b');
  EXPECT_EQ(file.read_byte(3), 0);
  EXPECT_EQ(file.read_byte(1e12), 0);
  EXPECT_EQ(file.read_byte(INFINITY), 0);
  EXPECT_EQ(host.files.contents("BBS/f"), "ab");
}

TEST_F(ByteFiles, WritesGoToTheRoundedPositionAtOnce) {
  host.files.put("BBS/f", "abcd");
  ByteFile file = ByteFile::open(context, "BBS\\f", Site::UserFile, ByteAccess::Update);
  file.write_byte(2.5, 'X');  // ties to even: byte 2
  file.write_byte(3.5, 'Y');  // byte 4
  EXPECT_EQ(host.files.contents("BBS/f"), "aXcY");
}

TEST_F(ByteFiles, PositionZeroIsABadRecordNumberBeforeAnyAccess) {
  host.files.put("BBS/f", "ab");
  ByteFile file = ByteFile::open(context, "BBS\\f", Site::NodeFileHome);
  int reads = host.files.reads();
  expect_failure([&] { file.read_byte(0.4); },
                 "Bad record number in module TARVENDO at address 0005:0005");
  EXPECT_EQ(host.files.reads(), reads);
}

TEST_F(ByteFiles, OpeningFallsBackToWriteOnlyThenReadOnly) {
  host.files.put("BBS/f", "ab");
  // The memory file system refuses nothing by access mode; a refusal injected
  // for every mode shows that all three were tried and then given up.
  host.files.fail("BBS/f", FileOperation::Open, FsError::AccessDenied);
  int opens = host.files.opens();
  expect_failure([&] { ByteFile::open(context, "BBS\\f", Site::UserFile, ByteAccess::Update); },
                 "Path/File access error in module TARVENDO at address 0004:0003");
  EXPECT_EQ(host.files.opens() - opens, 3);
}

// A file only read is opened for reading, once; and a host file is opened,
// never created: one gone since its test is not brought back empty.
TEST_F(ByteFiles, AHostFileIsOpenedAsItIsNeverCreated) {
  host.files.put("BBS/f", "ab");
  ByteFile file = ByteFile::open(context, "BBS\\f", Site::UserFile);
  expect_failure([&] { file.write_byte(1, 'x'); },
                 "Path/File access error in module TARVENDO at address 0004:0006");
  EXPECT_EQ(host.files.contents("BBS/f"), "ab");
  host.terminal.written.clear();
  for (ByteAccess access : {ByteAccess::Read, ByteAccess::Update}) {
    host.terminal.written.clear();
    expect_failure([&] { ByteFile::open(context, "BBS\\gone", Site::UserFile, access); },
                   "Path not found in module TARVENDO at address 0004:0003");
    EXPECT_FALSE(host.files.exists("BBS/gone"));
  }
}

TEST_F(ByteFiles, RefusalsOfTheOpeningReadAsTheirFailure) {
  struct Case {
    FsError error;
    const char* message;
  };
  for (const Case& c :
       {Case{FsError::ShareViolation, "Permission denied"},
        Case{FsError::NoFreeHandle, "Path/File access error"},
        Case{FsError::BadName, "Bad file name"}, Case{FsError::DeviceError, "Device I/O error"},
        Case{FsError::NoSharing, "Advanced feature unavailable"}}) {
    host.terminal.written.clear();
    host.files.fail("BBS/f", FileOperation::Open, c.error);
    expect_failure([&] { ByteFile::open(context, "BBS\\f", Site::UserFile); },
                   std::string(c.message) + " in module TARVENDO at address 0004:0003");
  }
}

TEST_F(ByteFiles, AShortWriteIsADiskFull) {
  host.files.put("BBS/f", "ab");
  host.files.limit_space("BBS/f", 0);
  ByteFile file = ByteFile::open(context, "BBS\\f", Site::UserFile, ByteAccess::Update);
  expect_failure([&] { file.write_byte(3, 'x'); },
                 "Disk full in module TARVENDO at address 0004:0006");
}

// A field past the end that a full disk cuts short: the length byte alone
// would say that the letters after it are the status.
TEST_F(ByteFiles, AWriteCutShortIsUndone) {
  struct Case {
    const char* name;
    std::size_t space;
    Position first;
  };
  for (const Case& c :
       {Case{"past the end", 1, 3}, Case{"over the end", 1, 2}, Case{"inside, then past", 0, 1}}) {
    FakeHost fresh;
    StreamConsole out(fresh.terminal);
    RunContext in_fresh = testing::context_for(fresh, out);
    fresh.files.put("BBS/f", "ab");
    fresh.files.limit_space("BBS/f", c.space);
    ByteFile file = ByteFile::open(in_fresh, "BBS\\f", Site::UserFile, ByteAccess::Update);
    const Position positions[] = {c.first, c.first + 1, c.first + 2};
    const std::uint8_t bytes[] = {2, 'P', 'M'};
    EXPECT_THROW(file.write_bytes(positions, bytes, 3), RunEnded) << c.name;
    EXPECT_EQ(fresh.terminal.written, "\r\nDisk full in module TARVENDO at address 0004:0006\r\n")
        << c.name;
    EXPECT_EQ(fresh.files.contents("BBS/f"), "ab") << c.name;
  }
}

// Past 2^62 bytes no file reaches: reading there finds 0, but a write-back
// there must not pass for one that happened.
TEST_F(ByteFiles, AWriteBeyondAnyFileIsABadRecordNumber) {
  host.files.put("BBS/f", "ab");
  ByteFile file = ByteFile::open(context, "BBS\\f", Site::UserFile, ByteAccess::Update);
  EXPECT_EQ(file.read_byte(9e18L), 0);
  expect_failure([&] { file.write_byte(9e18L, 'x'); },
                 "Bad record number in module TARVENDO at address 0004:0006");
  EXPECT_EQ(host.files.contents("BBS/f"), "ab");
}

// The host put a new user file in place while the status was written.
TEST_F(ByteFiles, AFileNoLongerAtItsNameEndsTheRun) {
  host.files.put("BBS/f", "ab");
  ByteFile file = ByteFile::open(context, "BBS\\f", Site::UserFile, ByteAccess::Update);
  file.check_still_named();
  EXPECT_EQ(host.terminal.written, "");
  host.files.put("BBS/f", "ab");
  expect_failure([&] { file.check_still_named(); },
                 "Path/File access error in module TARVENDO at address 0004:0009");
}

TEST_F(ByteFiles, AFailedReadEndsTheRun) {
  host.files.put("BBS/f", "ab");
  host.files.fail("BBS/f", FileOperation::Read, FsError::DeviceError);
  ByteFile file = ByteFile::open(context, "BBS\\f", Site::UserFile);
  expect_failure([&] { file.read_byte(1); },
                 "Device I/O error in module TARVENDO at address 0004:0005");
}

}  // namespace
}  // namespace bbs
