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
  ByteFile file = ByteFile::open(context, "BBS\\f", Site::UserFile);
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
  expect_failure([&] { ByteFile::open(context, "BBS\\f", Site::UserFile); },
                 "Path/File access error in module TARVENDO at address 0004:0003");
  EXPECT_EQ(host.files.opens() - opens, 3);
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
  ByteFile file = ByteFile::open(context, "BBS\\f", Site::UserFile);
  expect_failure([&] { file.write_byte(1, 'x'); },
                 "Disk full in module TARVENDO at address 0004:0006");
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
