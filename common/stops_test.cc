// The report of an unforeseen failure, and the key press that follows it at
// a console.
#include "stops.h"

#include <gtest/gtest.h>

#include "byte_file.h"
#include "console.h"
#include "fakes.h"
#include "program.h"

namespace bbs {
namespace {

using testing::FakeHost;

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
  ProgramTexts texts{"d", "1.2", "Ruskelby", "u1", "u2", false, "", ""};
  EXPECT_EQ(host.run(texts, "1", failing_flow), kExitUnforeseenFailure);
  EXPECT_EQ(host.terminal.keys_waited, 1);
  // The cursor waits right after the prompt, not on the row below it.
  const std::string& at_key = host.terminal.written_at_key;
  std::string_view prompt = "Hit any key to return to system";
  ASSERT_GE(at_key.size(), prompt.size());
  EXPECT_EQ(at_key.substr(at_key.size() - prompt.size()), prompt);
  EXPECT_FALSE(host.files.exists("BBS/Error.log"));
  // The operator's line comes after the key, below the screen.
  EXPECT_EQ(host.terminal.errors_at_key, "");
  EXPECT_EQ(host.terminal.errors,
            "ruskelby: Path not found (ConfDesc.dat, the existence test; 0003:0001)\n");
}

TEST(UnforeseenFailure, RedirectedDoesNotWait) {
  FakeHost host;
  host.terminal.input_terminal = true;
  ProgramTexts texts{"d", "1.2", "Ruskelby", "u1", "u2", false, "", ""};
  EXPECT_EQ(host.run(texts, "1", failing_flow), kExitUnforeseenFailure);
  EXPECT_EQ(host.terminal.keys_waited, 0);
  EXPECT_EQ(host.terminal.written,
            "\r\nPath not found in module RUSKELBY at address 0003:0001\r\n");
  EXPECT_EQ(host.terminal.errors,
            "ruskelby: Path not found (ConfDesc.dat, the existence test; "
            "0003:0001)\n");
}

// The file system's account of its latest failure, as a platform keeps it.
class AccountingFileSystem : public testing::MemoryFileSystem {
 public:
  SystemAccount account;
  SystemAccount last_failure() override { return account; }
};

struct AccountCase {
  const char* what;
  SystemAccount account;
  Failure failure;
  Location location;
  const char* node_id;
  const char* home_path;
  const char* line;
  const char* path = "";  // the file, for a failure no system call reported
};

TEST(FailureAccount, NamesThePathTheSystemWasGivenAndWhy) {
  const AccountCase cases[] = {
      {"the system's reason",
       {FsError::AccessDenied, "/srv/bbs/Data/AllUsers.dat", "Permission denied"},
       Failure::PathFileAccessError,
       {Site::UserFile, Step::Open},
       "1",
       "/srv/bbs/",
       "Path/File access error: /srv/bbs/Data/AllUsers.dat: Permission denied "
       "(opening; 0004:0003)"},
      {"a short write has no account of its own",
       {FsError::AccessDenied, "/srv/bbs/x", "Permission denied"},
       Failure::DiskFull,
       {Site::UserFile, Step::Write},
       "1",
       "/srv/bbs/",
       "Disk full (Data\\AllUsers.dat, writing; 0004:0006)"},
      {"a short write of a known file names it",
       {FsError::AccessDenied, "/srv/bbs/x", "Permission denied"},
       Failure::DiskFull,
       {Site::ActivityLog, Step::Write},
       "1",
       "/srv/bbs/",
       "Disk full: /srv/bbs/Activity.001: the write was cut short (no room left, or the file "
       "size limit) (writing; 0002:0006)",
       "/srv/bbs/Activity.001"},
      {"another run holds the batch file",
       {FsError::ShareViolation, "/srv/bbs/PreScan.new", "Resource temporarily unavailable"},
       Failure::PermissionDenied,
       {Site::BatchFile, Step::Open},
       "1",
       "/srv/bbs/",
       "Permission denied: /srv/bbs/PreScan.new: "
       "another run is writing the batch file in this home (opening; 0007:0003)"},
      {"a node number that is none",
       {},
       Failure::BadRecordNumber,
       {Site::NodeFileHome, Step::Read},
       "x",
       "/srv/bbs/",
       "Bad record number: WCNODEID \"x\" "
       "is not a node number (NodeInfo.dat, reading; 0005:0005)"},
      {"no HOMEPATH",
       {FsError::PathNotFound, "/root/Data/AllUsers.dat", "No such file or directory"},
       Failure::PathNotFound,
       {Site::UserFile, Step::Test},
       "1",
       "",
       "Path not found: /root/Data/AllUsers.dat: HOMEPATH is empty or not set, so the files are "
       "looked for in the current directory (the existence test; 0004:0001)"},
      {"a control byte in the path",
       {FsError::PathNotFound, "/srv/b\x1b[2Jbs/ConfDesc.dat", "No such file or directory"},
       Failure::PathNotFound,
       {Site::ConferenceFile, Step::Test},
       "1",
       "/srv/b\x1b[2Jbs/",
       "Path not found: /srv/b\\x1B[2Jbs/ConfDesc.dat: No such file or "
       "directory (the existence test; 0003:0001)"},
      {"a Windows path keeps its separators",
       {FsError::PathNotFound, "Z:\\bbs\\ConfDesc.dat", "Path not found"},
       Failure::PathNotFound,
       {Site::ConferenceFile, Step::Test},
       "1",
       "Z:\\bbs\\",
       "Path not found: Z:\\bbs\\ConfDesc.dat: Path not found (the existence "
       "test; 0003:0001)"},
  };
  for (const AccountCase& c : cases) {
    FakeHost host;
    AccountingFileSystem files;
    files.account = c.account;
    StreamConsole console(host.terminal);
    RunContext context = testing::context_for(host, console);
    context.platform.files = &files;
    context.node_id = c.node_id;
    context.home_path = c.home_path;
    EXPECT_EQ(failure_account(context, c.failure, c.location, c.path), c.line) << c.what;
  }
}

TEST(LocationWords, NameTheFileAndTheStep) {
  EXPECT_EQ(location_words({Site::UserFile, Step::Open}), "Data\\AllUsers.dat, opening");
  EXPECT_EQ(location_words({Site::ErrorLog, Step::Test}), "Error.log, the existence test");
  EXPECT_EQ(location_words({Site::BatchFile, Step::Close}), "PreScan.bat, closing");
}

}  // namespace
}  // namespace bbs
