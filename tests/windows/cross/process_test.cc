// What the Windows process is handed: the command tail cut from the whole
// command line, variables found by their exact name, and the error table.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "failure.h"
#include "platform.h"
#include "platform/errors_win32.h"
#include "platform/process_win32.h"

namespace bbs {
namespace {

struct TailCase {
  const char* line;
  const char* tail;
};

// A bare name ends at the first space or tab, a quoted one at its closing quote, and all that
// follows is kept as it stands: three blanks before the 2 stay three, and quotes around an
// argument remain. Without a closing quote the whole line belongs to the name and the tail is
// empty.
TEST(WindowsCommandTail, IsWhatFollowsTheProgramsName) {
  const TailCase cases[] = {
      {"tarvendo 1", " 1"},
      {"TARVENDO.EXE   2", "   2"},
      {"\"C:\\BBS Tools\\tarvendo.exe\" 1", " 1"},
      {"\"tarvendo.exe\"2", "2"},
      {"tarvendo\t1", "\t1"},
      {"tarvendo 1 2", " 1 2"},
      {"tarvendo \"1\"", " \"1\""},
      {"tarvendo", ""},
      {"\"C:\\no end quote 1", ""},
      {"", ""},
  };
  for (const TailCase& c : cases) EXPECT_EQ(command_tail_of_line(c.line), c.tail) << c.line;
}

TEST(WindowsCommandTail, ComesFromThisProcesssCommandLine) {
  HostPlatform host;
  std::string line = GetCommandLineA();
  // No arguments are handed over, so the tail can come only from the command line that Windows
  // keeps for the process.
  std::string tail = host.command_tail(0, nullptr);
  // Guards the next line: with a tail longer than the line, the unsigned subtraction would wrap
  // round and substr would throw.
  ASSERT_LE(tail.size(), line.size());
  EXPECT_EQ(line.substr(line.size() - tail.size()), tail);
  EXPECT_EQ(tail, command_tail_of_line(line));
}

TEST(WindowsEnvironment, NamesAreExact) {
  // Entries are NAME=value, each ended by a zero byte. The zero that C++ adds after the literal
  // makes the second one in a row, which ends the block. The first entry begins with an equals
  // sign, the form in which Windows keeps a drive's current directory.
  const char block[] = "=C:=C:\\BBS\0HOMEPATH=Z:\\bbs\\\0homepath=lower\0WCNODEID=\0PATH=a=b\0";
  EXPECT_EQ(environment_value(block, "HOMEPATH"), std::optional<std::string>("Z:\\bbs\\"));
  EXPECT_EQ(environment_value(block, "homepath"), std::optional<std::string>("lower"));
  // A variable set to nothing gives an empty string, which callers can tell from one that is
  // absent.
  EXPECT_EQ(environment_value(block, "WCNODEID"), std::optional<std::string>(""));
  // The first equals sign after the name ends it; a later one belongs to the value.
  EXPECT_EQ(environment_value(block, "PATH"), std::optional<std::string>("a=b"));
  EXPECT_EQ(environment_value(block, "HomePath"), std::nullopt);
  EXPECT_EQ(environment_value(block, "C:"), std::nullopt);
  EXPECT_EQ(environment_value(nullptr, "PATH"), std::nullopt);
}

TEST(WindowsEnvironment, HostLookupIgnoresOtherSpellings) {
  ASSERT_TRUE(SetEnvironmentVariableA("BbsNodeProbe", " 7"));
  HostPlatform host;
  Environment& environment = *host.platform().environment;
  EXPECT_EQ(environment.get("BbsNodeProbe"), std::optional<std::string>(" 7"));
  // Windows itself finds variables without regard to case and would return the value here, so the
  // exact comparison has to be made by the platform code.
  EXPECT_EQ(environment.get("BBSNODEPROBE"), std::nullopt);
  // A null value deletes the variable. The lookup after it shows that the same environment object
  // sees the change and keeps no earlier answer.
  SetEnvironmentVariableA("BbsNodeProbe", nullptr);
  EXPECT_EQ(environment.get("BbsNodeProbe"), std::nullopt);
}

// The kind is the same for both openings, yet the message can differ: with no free handle, a
// shared opening reports a path/file access error and an output opening too many files.
struct ErrorCase {
  DWORD code;
  FsError kind;
  const char* shared_opening;  // the message of a shared opening refused so
  const char* output_opening;  // and of an output opening
};

TEST(WindowsErrors, MapOntoTheFatalReportsMessages) {
  const ErrorCase cases[] = {
      {ERROR_SHARING_VIOLATION, FsError::ShareViolation, "Permission denied", "Permission denied"},
      {ERROR_LOCK_VIOLATION, FsError::ShareViolation, "Permission denied", "Permission denied"},
      {ERROR_PATH_NOT_FOUND, FsError::PathNotFound, "Path not found", "Path not found"},
      {ERROR_INVALID_DRIVE, FsError::PathNotFound, "Path not found", "Path not found"},
      {ERROR_ACCESS_DENIED, FsError::AccessDenied, "Path/File access error",
       "Path/File access error"},
      {ERROR_WRITE_PROTECT, FsError::AccessDenied, "Path/File access error",
       "Path/File access error"},
      {ERROR_TOO_MANY_OPEN_FILES, FsError::NoFreeHandle, "Path/File access error",
       "Too many files"},
      // An opening creates the file: a full disk then is a full directory.
      {ERROR_DISK_FULL, FsError::DiskFull, "Too many files", "Too many files"},
      {ERROR_HANDLE_DISK_FULL, FsError::DiskFull, "Too many files", "Too many files"},
      {ERROR_CANNOT_MAKE, FsError::DirectoryFull, "Too many files", "Too many files"},
      {ERROR_INVALID_NAME, FsError::BadName, "Bad file name", "Bad file name"},
      {ERROR_FILENAME_EXCED_RANGE, FsError::BadName, "Bad file name", "Bad file name"},
      {ERROR_NOT_READY, FsError::DeviceError, "Device I/O error", "Device I/O error"},
      {ERROR_GEN_FAILURE, FsError::DeviceError, "Device I/O error", "Device I/O error"},
      {ERROR_NOT_SUPPORTED, FsError::NoSharing, "Advanced feature unavailable",
       "Advanced feature unavailable"},
      {ERROR_INVALID_FUNCTION, FsError::AccessDenied, "Path/File access error",
       "Path/File access error"},
  };
  EXPECT_EQ(win32_error_kind(ERROR_SUCCESS), FsError::None);
  // Each code goes through the whole chain: Windows error to kind, kind and way of opening to
  // failure, failure to message. The first check shows whether a wrong message comes from the
  // first step or from a later one.
  for (const ErrorCase& c : cases) {
    EXPECT_EQ(win32_error_kind(c.code), c.kind) << c.code;
    EXPECT_EQ(failure_message(failure_of_opening(win32_error_kind(c.code), OpeningKind::Shared)),
              c.shared_opening)
        << c.code;
    EXPECT_EQ(failure_message(failure_of_opening(win32_error_kind(c.code), OpeningKind::Output)),
              c.output_opening)
        << c.code;
  }
}

}  // namespace
}  // namespace bbs
