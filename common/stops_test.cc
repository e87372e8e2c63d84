// The report of an unforeseen failure, and the key press that follows it at
// a console.
#include "stops.h"

#include <gtest/gtest.h>

#include <vector>

#include "byte_file.h"
#include "console.h"
#include "exit_status.h"
#include "fakes.h"
#include "operator_note.h"
#include "program.h"

namespace bbs {
namespace {

using testing::FakeHost;

// Site gives the high half and Step the low one; 7 and 8 are padded with zeros.
TEST(LocationText, FourCapitalHexDigitsEach) {
  EXPECT_EQ(location_text({Site::BatchFile, Step::Remove}), "0007:0008");
}

// A run that fails opening its first file: the fatal report, then at a
// console the key press.
void failing_flow(const RunContext& context) {
  // The existence test itself must fail here, not merely answer no: the reports expected below
  // carry 0003:0001, which is Site::ConferenceFile with Step::Test.
  file_has_data(context, "NOWHERE\\x", Site::ConferenceFile);
}

TEST(UnforeseenFailure, AtAConsoleWaitsForOneKeyAfterTheReport) {
  FakeHost host;
  // These two flags get past the first check of wait_after_failure. The foreground and seen
  // settings stay as the fake has them, and they must let the wait happen too.
  host.terminal.input_terminal = true;
  host.terminal.is_terminal = true;
  host.terminal.cursor = CursorPosition{1, 1};
  ProgramTexts texts{"d", "1.2", "Ruskelby", "u1", "u2", false, "", ""};
  EXPECT_EQ(host.run(texts, "1", failing_flow), kExitUnforeseenFailure);
  EXPECT_EQ(host.terminal.keys_waited, 1);
  // The cursor waits right after the prompt, not on the row below it.
  const std::string& at_key = host.terminal.written_at_key;
  std::string_view prompt = "Hit any key to return to system";
  // Stops the test if the text is shorter than the prompt; otherwise the subtraction below would
  // wrap round and substr would throw. Comparing the tail alone leaves out whatever the screen
  // drawing sent before the prompt.
  ASSERT_GE(at_key.size(), prompt.size());
  EXPECT_EQ(at_key.substr(at_key.size() - prompt.size()), prompt);
  // Error.log belongs to the foreseen stop, so this one must not create it.
  EXPECT_FALSE(host.files.exists("BBS/Error.log"));
  // The operator's line comes after the key, below the screen.
  EXPECT_EQ(host.terminal.errors_at_key, "");
  // The program name is in small letters here, while the console's report has it in capitals. The
  // file is given in words, as location_words gives it, with no path from the system.
  EXPECT_EQ(host.terminal.errors,
            "ruskelby: Path not found (ConfDesc.dat, the existence test; 0003:0001)\n");
}

// A scheduled task's console: the report is shown and the run ends.
TEST(UnforeseenFailure, OnAConsoleNobodySeesDoesNotWait) {
  FakeHost host;
  host.terminal.input_terminal = true;
  host.terminal.is_terminal = true;
  // The one setting that differs from the waiting test, so the missing key press can come from
  // nothing else.
  host.terminal.seen = false;
  host.terminal.cursor = CursorPosition{1, 1};
  ProgramTexts texts{"d", "1.2", "Ruskelby", "u1", "u2", false, "", ""};
  EXPECT_EQ(host.run(texts, "1", failing_flow), kExitUnforeseenFailure);
  EXPECT_EQ(host.terminal.keys_waited, 0);
  // Searched for rather than compared whole, because the output to a terminal holds drawing
  // sequences as well. RUSKELBY is "Ruskelby" after the stop has raised its letters.
  EXPECT_NE(host.terminal.written.find("Path not found in module RUSKELBY at address 0003:0001"),
            std::string::npos);
  EXPECT_EQ(host.terminal.written.find("Hit any key"), std::string::npos);
}

// Input is a terminal but is_terminal stays unset: a terminal at one end alone must not lead to a
// wait, since the prompt would go elsewhere.
TEST(UnforeseenFailure, RedirectedDoesNotWait) {
  FakeHost host;
  host.terminal.input_terminal = true;
  ProgramTexts texts{"d", "1.2", "Ruskelby", "u1", "u2", false, "", ""};
  EXPECT_EQ(host.run(texts, "1", failing_flow), kExitUnforeseenFailure);
  EXPECT_EQ(host.terminal.keys_waited, 0);
  // Redirected output holds plain text, so it can be compared exactly. The leading line end is the
  // empty line that the stop writes before its message.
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
  // Answers with what the row put in, though no operation has failed, so a stale account can be
  // set up as easily as a fitting one.
  SystemAccount last_failure() override { return account; }
};

// One line to build: what the system said last, what the run says failed and where, the run's
// settings, and the text that must result. `what` serves to name the row when it does not match.
struct AccountCase {
  const char* what;
  // The kind, the path, the reason and, in the rows about a held file, the milliseconds waited:
  // 10000 is reported as 10 s and 2000 as 2 s.
  SystemAccount account;
  Failure failure;
  Location location;
  const char* node_id;
  const char* home_path;
  const char* line;
  // Kept last, so that a row without a path can leave it out and still initialise the fields
  // before it.
  const char* path = "";  // the file, for a failure no system call reported
};

// The rows fix which cause wins. AccessDenied explains PathFileAccessError but not DiskFull, so
// there its path is left out, and the file is named by the path argument or else in words. A
// sharing violation on PreScan.new, in capitals or not, means another run; on PreScan.bat or
// OldPreScan.new the system's own reason stands. An empty home path puts the HOMEPATH remark in
// place of the reason. The byte 0x1B is shown as the four characters \x1B, while a Windows path
// keeps its single backslashes.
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
      {"another run held the batch file all through the wait",
       {FsError::ShareViolation, "Z:\\bbs\\PRESCAN.NEW", "Sharing violation", 10000},
       Failure::PermissionDenied,
       {Site::BatchFile, Step::Open},
       "1",
       "Z:\\bbs\\",
       "Permission denied: Z:\\bbs\\PRESCAN.NEW: another run is writing the batch file in "
       "this home (still held after 10 s) (opening; 0007:0003)"},
      {"another program holds the old batch",
       {FsError::ShareViolation, "Z:\\bbs\\PreScan.bat",
        "The process cannot access the file because it is being used by another process", 2000},
       Failure::PermissionDenied,
       {Site::BatchFile, Step::Open},
       "1",
       "Z:\\bbs\\",
       "Permission denied: Z:\\bbs\\PreScan.bat: The process cannot access the file because it "
       "is being used by another process (still held after 2 s) (opening; 0007:0003)"},
      {"a refusal of the batch's folder is not another run's",
       {FsError::ShareViolation, "/srv/bbs/OldPreScan.new", "Resource temporarily unavailable"},
       Failure::PermissionDenied,
       {Site::BatchFile, Step::Open},
       "1",
       "/srv/bbs/",
       "Permission denied: /srv/bbs/OldPreScan.new: Resource temporarily unavailable "
       "(opening; 0007:0003)"},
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
    // Built anew for each row, so no account carries over to the next one.
    AccountingFileSystem files;
    files.account = c.account;
    StreamConsole console(host.terminal);
    RunContext context = testing::context_for(host, console);
    // Replaces the file system that the context came with. The context holds a pointer to it, so
    // `files` must live until the account is built.
    context.platform.files = &files;
    context.node_id = c.node_id;
    context.home_path = c.home_path;
    // Called directly and not through the stop, so that the text can be checked without ending a
    // run.
    EXPECT_EQ(failure_account(context, c.failure, c.location, c.path), c.line) << c.what;
  }
}

TEST(LocationWords, NameTheFileAndTheStep) {
  EXPECT_EQ(location_words({Site::UserFile, Step::Open}), "Data\\AllUsers.dat, opening");
  EXPECT_EQ(location_words({Site::ErrorLog, Step::Test}), "Error.log, the existence test");
  EXPECT_EQ(location_words({Site::BatchFile, Step::Close}), "PreScan.bat, closing");
}

// A run that warns on the way, leaves its summary and ends as it is told.
void reporting_flow(const RunContext& context) {
  // Comes before any branch, because the test expects this warning first in every row.
  warn_operator(context, "warning: the user file does not fit");
  // Set before the stop as well: the row with --verbose and "stop" thereby shows that the reason
  // is printed in place of the summary.
  context.report->summary = "3 users scanned";
  // end_run does not return, so the line below is reached by the other nodes alone.
  if (context.node_id == "stop") end_run(kExitForeseenStop, "CONFDESC.DAT Not Found!");
  // The flow still returns normally. The exit status changes and nothing is added to the errors,
  // as the "predict" row expects.
  if (context.node_id == "predict") context.report->predicted_status = kExitUnforeseenFailure;
}

// What reaches standard error and the system log at the run's end: the
// warnings first, then the stop or (asked for) the summary; a stop goes to
// the system log when asked, or when standard error is the journal.
TEST(RunEnd, WarningsThenTheStopOrTheSummaryAndTheSystemLogWhenAsked) {
  // `errors` is what follows the warning, which the check puts in front. The system log entries
  // carry no line end, unlike the lines on standard error.
  struct Case {
    const char* tail;
    const char* node;
    bool journal;
    int status;
    const char* errors;
    std::vector<std::string> system_logged;
  };
  const std::string warning = "ruskelby: warning: the user file does not fit\n";
  // A normal end leaves the system log empty, even with --syslog or a journal; a stop reaches it
  // with either of the two. The option may stand before or after the 1.
  const Case cases[] = {
      {"1", "1", false, 0, "", {}},
      {"1 --verbose", "1", false, 0, "ruskelby: 3 users scanned\n", {}},
      {"1 --verbose --syslog", "1", false, 0, "ruskelby: 3 users scanned\n", {}},
      {"1", "1", true, 0, "", {}},
      {"1", "predict", false, kExitUnforeseenFailure, "", {}},
      {"1", "stop", false, kExitForeseenStop, "ruskelby: CONFDESC.DAT Not Found!\n", {}},
      {"1 --verbose", "stop", false, kExitForeseenStop, "ruskelby: CONFDESC.DAT Not Found!\n", {}},
      {"--syslog 1",
       "stop",
       false,
       kExitForeseenStop,
       "ruskelby: CONFDESC.DAT Not Found!\n",
       {"ruskelby: CONFDESC.DAT Not Found!"}},
      {"1",
       "stop",
       true,
       kExitForeseenStop,
       "ruskelby: CONFDESC.DAT Not Found!\n",
       {"ruskelby: CONFDESC.DAT Not Found!"}},
  };
  ProgramTexts texts{"d", "1.2", "Ruskelby", "u1", "u2", false, "", ""};
  for (const Case& c : cases) {
    FakeHost host;
    // This variable becomes the context's node_id and so picks the branch of reporting_flow; the 1
    // in the tail does not.
    host.environment.variables["WCNODEID"] = c.node;
    host.terminal.journal = c.journal;
    EXPECT_EQ(host.run(texts, c.tail, reporting_flow), c.status) << c.tail << c.node;
    EXPECT_EQ(host.terminal.errors, warning + c.errors) << c.tail << c.node;
    // The whole list is compared, so the warning must not turn up in the system log, not even in
    // the rows where the stop does.
    EXPECT_EQ(host.terminal.system_logged, c.system_logged) << c.tail << c.node;
  }
}

}  // namespace
}  // namespace bbs
