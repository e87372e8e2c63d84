// Every stop of both programs gives the operator one line on standard error,
// redirected or on a terminal, naming the file by its absolute path, the
// reason and what was found instead; on a terminal the line follows the
// screen, after the fatal report and the key.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <map>

#include "program_run.h"
#include "pty_run.h"
#include "temp_home.h"

namespace bbs::testing {
namespace {

namespace fs = std::filesystem;

// Ann asks; node 1 holds her, node 2 nobody, and the node file ends after
// node 2's record.
const char* const kHome =
    "conferences 10\n"
    "user Ann Smith|AM|PM\n"
    "node 1|Ann Smith|Leeds\n"
    "node 2||\n";

// How the home is spoilt before the run.
enum class Spoil {
  // Leaves the files as kHome describes them; the rows that use it stop over their arguments or
  // their node instead, such as "3", "--bogus", node "2" or node "x".
  None,
  // No file changes here either: environment_for leaves WCNODEID out altogether, which is not the
  // same as setting it to an empty value.
  NoNodeNumber,
  NoConferences,
  EmptyConferences,
  NoUsers,
  EmptyUsers,
  // Takes Data/AllUsers.dat away together with its folder. NoUsers removes the file alone and
  // tarvendo ends with status 1, while here the path itself fails and the expected status is 3.
  NoDataFolder,
  NoNodeFile,
  EmptyNodeFile,
  // A directory in a file's place makes opening it for writing fail with "Is a directory" whoever
  // runs the tests, whereas taking permissions away would not stop root.
  FolderAtActivityLog,
  FolderAtBatch,
  // Two faults at once: the missing ConfDesc.dat gives the program something to note, and the
  // directory at Error.log keeps it from noting it. The expected line carries both causes.
  FolderAtErrorLog,
  NoHomeDirectory,
  // Node 1 still names Ann Smith, but the user list is built with Bob alone.
  CallerNotInUsers,
};

// One stop and what it must look like. The rows below are filled in by position, so a field added
// or moved here means changing every row.
struct StopRow {
  const char* name;
  const char* program;
  // Without the program itself: the redirected run passes it separately, and the terminal run puts
  // it in front as argv[0].
  std::vector<std::string> args;
  Spoil spoil;
  // Text and not a number, so that a row can pass "x". It has no effect in a NoNodeNumber row.
  const char* node;
  // In these rows 2 goes with a bad argument or option, 3 with a failure that shows the fatal
  // report and waits for a key, and 1 with the other stops. The terminal test relies on 3 to know
  // when the prompt must appear.
  int status;
  const char* line;  // <home> stands for the home's absolute path
};
// GoogleTest finds this by argument-dependent lookup, so it has to stay in StopRow's namespace.
// Without it a failing row would be printed as raw bytes.
void PrintTo(const StopRow& row, std::ostream* os) {
  *os << row.name;
}

// Expects a home that is already built, since it removes or overwrites what the build put there.
// The kinds that leave the files alone take effect through environment_for or through the row's
// own arguments and node.
void spoil(TempHome& home, Spoil how) {
  switch (how) {
    case Spoil::None:
    case Spoil::NoNodeNumber:
    case Spoil::NoHomeDirectory:
      return;
    case Spoil::NoConferences:
      return home.remove("ConfDesc.dat");
    case Spoil::EmptyConferences:
      return home.write("ConfDesc.dat", "");
    case Spoil::NoUsers:
      return home.remove("Data/AllUsers.dat");
    case Spoil::EmptyUsers:
      return home.write("Data/AllUsers.dat", "");
    case Spoil::NoDataFolder:
      fs::remove_all(home.path() + "/Data");
      return;
    case Spoil::NoNodeFile:
      return home.remove("NodeInfo.dat");
    case Spoil::EmptyNodeFile:
      return home.write("NodeInfo.dat", "");
    case Spoil::FolderAtActivityLog:
      return home.make_directory("Activity.001");
    case Spoil::FolderAtBatch:
      return home.make_directory("PreScan.bat");
    case Spoil::FolderAtErrorLog:
      home.make_directory("Error.log");
      return home.remove("ConfDesc.dat");
    case Spoil::CallerNotInUsers:
      home.build(parse_description("conferences 10\nuser Bob|AM|\nnode 1|Ann Smith|Leeds\n"));
      return;
  }
}

// Replaces every mark, as a line may hold several: the one for ruskelby_no_node_file names two
// paths. The line is taken by value, so the row's text stays as it is.
std::string with_home(std::string line, const std::string& home) {
  const std::string mark = "<home>";
  // The search goes on behind the inserted path, so a home whose own path held the mark could not
  // make it loop for ever. With home "/tmp/h1", the mark at 20 in the "/nowhere" line becomes 7
  // characters and the search resumes at 27, on the slash.
  for (std::size_t at = 0; (at = line.find(mark, at)) != std::string::npos; at += home.size())
    line.replace(at, mark.size(), home);
  return line;
}

// Shared by both tests, so a row meets the same variables redirected and on a terminal. A map
// holds one value for a name: the override below replaces HOMEPATH and does not add a second entry
// to the list the terminal run makes of it.
std::map<std::string, std::string> environment_for(const TempHome& home, const StopRow& row) {
  std::map<std::string, std::string> environment = {{"HOMEPATH", home.homepath()}};
  // Must match the "<home>/nowhere" in the expected lines, which is expanded from the same
  // home.path().
  if (row.spoil == Spoil::NoHomeDirectory) environment["HOMEPATH"] = home.path() + "/nowhere";
  if (row.spoil != Spoil::NoNodeNumber) environment["WCNODEID"] = row.node;
  return environment;
}

// GoogleTest makes a new fixture for each row in each test, so a home spoilt for one run is not
// met by the next.
class StopLines : public ::testing::TestWithParam<StopRow> {
 protected:
  // Building comes first; the other way round, the build would put back what the row wants gone.
  void SetUp() override {
    home.build(parse_description(kHome));
    spoil(home, GetParam().spoil);
  }
  TempHome home;
};

TEST_P(StopLines, RedirectedTheLineIsAloneOnStandardError) {
  const StopRow& row = GetParam();
  RunOptions options;
  options.environment = environment_for(home, row);
  ProgramResult result = run_built_program(row.program, row.args, options);
  EXPECT_EQ(result.status, row.status);
  // Compares the whole stream and does not search it, so a second line, a warning or a stray
  // colour sequence fails the row.
  EXPECT_EQ(result.errors, with_home(row.line, home.path()) + "\n");
  // The shared log keeps its entry as it always was: the message alone,
  // with no path or cause of this run's.
  if (home.exists("Error.log") && !fs::is_directory(home.path() + "/Error.log")) {
    // The row FolderAtErrorLog is kept out by the test above, as its Error.log is a directory and
    // has no text to read.
    EXPECT_EQ(home.read("Error.log").find(home.path()), std::string::npos);
    EXPECT_EQ(home.read("Error.log").find(": missing"), std::string::npos);
  }
}

TEST_P(StopLines, OnATerminalTheLineFollowsTheScreenAndTheKey) {
  const StopRow& row = GetParam();
  PtyRun run;
  run.argv = {row.program};
  run.argv.insert(run.argv.end(), row.args.begin(), row.args.end());
  // The program gets no variable but those listed, so TERM has to be given here: without it the
  // run takes the terminal for one of plain text and sends no cursor query.
  run.environment = {"LANG=C.UTF-8", "TZ=UTC", "TERM=xterm"};
  // The map is a temporary; binding it in the range-for keeps it alive until the loop ends.
  for (const auto& [name, value] : environment_for(home, row))
    run.environment.push_back(name + "=" + value);
  for (std::string& variable : fixed_clock_variables("1993-02-24 09:15:00"))
    run.environment.push_back(variable);
  // Answers the cursor query at once. The default, -1, would leave the query unanswered.
  run.reply_after_ms = 0;
  // A fatal report waits at this prompt and would not end without a key. A row whose output never
  // holds the text gets no key typed.
  run.key_after = "Hit any key to return to system";
  PtyResult result = run_on_pty(run);
  EXPECT_EQ(result.status, row.status);
  // A bare line feed, although the screen's rows end in a carriage return and a line feed: the
  // output holds the bytes as sent, before the terminal translates them.
  std::string line = with_home(row.line, home.path()) + "\n";
  std::size_t at = result.output.find(line);
  // Has to end the test when the line is missing: at would be npos, and the sums below would wrap
  // round to small numbers.
  ASSERT_NE(at, std::string::npos) << result.output;
  // Once, and last: the screen is done and the terminal put back.
  EXPECT_EQ(result.output.find(line, at + 1), std::string::npos);
  // Nothing may follow the line, not even a sequence that shows nothing: a 60-byte line found at
  // 200 needs an output of exactly 260 bytes.
  EXPECT_EQ(at + line.size(), result.output.size()) << result.output;
  // Checks presence and order in one: a missing prompt gives npos, the largest value, which is not
  // less than at.
  if (row.status == 3) {
    EXPECT_LT(result.output.find("Hit any key to return to system"), at) << result.output;
  }
}

// Each row runs in both tests under its own name, which must be unique and hold only letters,
// digits and underscores. Node records count from 0, so the two nodes of kHome make 3 records,
// nodes 0 to 2, and node 5 lies past the end.
INSTANTIATE_TEST_SUITE_P(
    EachStop, StopLines,
    ::testing::Values(
        StopRow{"tarvendo_no_node_number",
                TARVENDO_PATH,
                {"1"},
                Spoil::NoNodeNumber,
                "1",
                1,
                "tarvendo: WCNODEID Not Set! (noted in Error.log)"},
        StopRow{"tarvendo_no_conferences",
                TARVENDO_PATH,
                {"1"},
                Spoil::NoConferences,
                "1",
                1,
                "tarvendo: CONFDESC.DAT Not Found!: <home>/ConfDesc.dat: missing (noted in "
                "Error.log)"},
        StopRow{"tarvendo_empty_conferences",
                TARVENDO_PATH,
                {"1"},
                Spoil::EmptyConferences,
                "1",
                1,
                "tarvendo: CONFDESC.DAT Not Found!: <home>/ConfDesc.dat: empty (0 bytes) (noted in "
                "Error.log)"},
        StopRow{"tarvendo_no_users",
                TARVENDO_PATH,
                {"1"},
                Spoil::NoUsers,
                "1",
                1,
                "tarvendo: ALLUSER.DAT Not Found!: <home>/Data/AllUsers.dat: missing (noted in "
                "Error.log)"},
        StopRow{"tarvendo_empty_users",
                TARVENDO_PATH,
                {"1"},
                Spoil::EmptyUsers,
                "1",
                1,
                "tarvendo: ALLUSER.DAT Not Found!: <home>/Data/AllUsers.dat: empty (0 bytes) "
                "(noted in Error.log)"},
        StopRow{"tarvendo_no_data_folder",
                TARVENDO_PATH,
                {"1"},
                Spoil::NoDataFolder,
                "1",
                3,
                "tarvendo: Path not found: <home>/Data/AllUsers.dat: No such file or directory "
                "(the existence test; 0004:0001)"},
        StopRow{"tarvendo_folder_at_the_batch",
                TARVENDO_PATH,
                {"1"},
                Spoil::FolderAtBatch,
                "1",
                3,
                "tarvendo: Path/File access error: <home>/PreScan.bat: Is a directory (opening; "
                "0007:0003)"},
        StopRow{"tarvendo_folder_at_the_activity_log",
                TARVENDO_PATH,
                {"1"},
                Spoil::FolderAtActivityLog,
                "1",
                3,
                "tarvendo: Path/File access error: <home>/Activity.001: Is a directory (opening; "
                "0002:0003)"},
        StopRow{"tarvendo_folder_at_the_error_log",
                TARVENDO_PATH,
                {"1"},
                Spoil::FolderAtErrorLog,
                "1",
                3,
                "tarvendo: CONFDESC.DAT Not Found!: <home>/ConfDesc.dat: missing, and Error.log "
                "could not note it: Path/File access error: <home>/Error.log: Is a directory (the "
                "existence test; 0001:0001)"},
        StopRow{"tarvendo_no_home_directory",
                TARVENDO_PATH,
                {"1"},
                Spoil::NoHomeDirectory,
                "1",
                1,
                "tarvendo: HOMEPATH \"<home>/nowhere\" names no directory"},
        StopRow{"tarvendo_bad_argument",
                TARVENDO_PATH,
                {"3"},
                Spoil::None,
                "1",
                2,
                "tarvendo: the argument must be 1 (the @STATE@ field) or 2 (the @MEMO2@ field)"},
        StopRow{"tarvendo_no_option",
                TARVENDO_PATH,
                {"1", "--bogus"},
                Spoil::None,
                "1",
                2,
                "tarvendo: \"--bogus\" is not an option: the options are --dry-run, --verbose, "
                "--syslog, --help (-h), --version and --"},
        StopRow{"ruskelby_no_node_number",
                RUSKELBY_PATH,
                {"1"},
                Spoil::NoNodeNumber,
                "1",
                1,
                "ruskelby: WCNODEID Not Set! (noted in Error.log)"},
        StopRow{"ruskelby_no_node_file",
                RUSKELBY_PATH,
                {"1"},
                Spoil::NoNodeFile,
                "1",
                1,
                "ruskelby: NODEINFO.DAT Not Found!: <home>/NodeInfo.dat: missing, and "
                "<home>/Data/NodeInfo.dat: missing (noted in Error.log)"},
        StopRow{"ruskelby_empty_node_file",
                RUSKELBY_PATH,
                {"1"},
                Spoil::EmptyNodeFile,
                "1",
                1,
                "ruskelby: NODEINFO.DAT Not Found!: <home>/NodeInfo.dat: empty (0 bytes), and "
                "<home>/Data/NodeInfo.dat: missing (noted in Error.log)"},
        StopRow{"ruskelby_no_users",
                RUSKELBY_PATH,
                {"1"},
                Spoil::NoUsers,
                "1",
                1,
                "ruskelby: ALLUSER.DAT Not Found!: <home>/Data/AllUsers.dat: missing (noted in "
                "Error.log)"},
        StopRow{"ruskelby_no_home_directory",
                RUSKELBY_PATH,
                {"1"},
                Spoil::NoHomeDirectory,
                "1",
                1,
                "ruskelby: HOMEPATH \"<home>/nowhere\" names no directory"},
        StopRow{"ruskelby_no_conferences",
                RUSKELBY_PATH,
                {"1"},
                Spoil::NoConferences,
                "1",
                1,
                "ruskelby: CONFDESC.DAT Not Found!: <home>/ConfDesc.dat: missing (noted in "
                "Error.log)"},
        StopRow{"ruskelby_empty_users",
                RUSKELBY_PATH,
                {"1"},
                Spoil::EmptyUsers,
                "1",
                1,
                "ruskelby: ALLUSER.DAT Not Found!: <home>/Data/AllUsers.dat: empty (0 bytes) "
                "(noted in Error.log)"},
        StopRow{"ruskelby_empty_node",
                RUSKELBY_PATH,
                {"1"},
                Spoil::None,
                "2",
                1,
                "ruskelby: Can't Find Current Callers Record!!: node 2 of <home>/NodeInfo.dat is "
                "empty: nobody is on line (noted in Error.log)"},
        StopRow{"ruskelby_node_past_the_end",
                RUSKELBY_PATH,
                {"1"},
                Spoil::None,
                "5",
                1,
                "ruskelby: Can't Find Current Callers Record!!: node 5 is past the end of "
                "<home>/NodeInfo.dat, which holds 3 records of 238 bytes (nodes 0 to 2) (noted in "
                "Error.log)"},
        StopRow{"ruskelby_caller_not_in_users",
                RUSKELBY_PATH,
                {"1"},
                Spoil::CallerNotInUsers,
                "1",
                1,
                "ruskelby: Can't Find Current Callers Record!!: caller \"Ann Smith\" on node 1 "
                "is not in <home>/Data/AllUsers.dat (2 records) (noted in Error.log)"},
        StopRow{"ruskelby_node_number_that_is_none",
                RUSKELBY_PATH,
                {"1"},
                Spoil::None,
                "x",
                1,
                "ruskelby: Can't Find Current Callers Record!!: WCNODEID \"x\" is not a node "
                "number (noted in Error.log)"},
        StopRow{"ruskelby_folder_at_the_activity_log",
                RUSKELBY_PATH,
                {"1"},
                Spoil::FolderAtActivityLog,
                "1",
                3,
                "ruskelby: Path/File access error: <home>/Activity.001: Is a directory (opening; "
                "0002:0003)"},
        StopRow{"ruskelby_bad_argument",
                RUSKELBY_PATH,
                {"0"},
                Spoil::None,
                "1",
                2,
                "ruskelby: the argument must be 1 (the @STATE@ field) or 2 (the @MEMO2@ field)"}),
    [](const auto& info) { return std::string(info.param.name); });

// A run that goes on gives its warnings on a terminal too, after its screen:
// a node id that is no node number, and a home open to all kept so on
// purpose.
TEST(WarningsOnATerminal, FollowTheScreen) {
  // Not a StopRow, as the run must succeed: tarvendo goes on with a bad node id, where ruskelby
  // stops with status 1.
  TempHome home;
  home.build(parse_description(kHome));
  // Comes after the build, so that the mode holds when the run starts. Unlike a mode given on
  // creation, chmod's is not cut down by the umask, and 0777 leaves the sticky bit clear, as the
  // warning says.
  ASSERT_EQ(::chmod(home.path().c_str(), 0777), 0);
  PtyRun run;
  run.argv = {TARVENDO_PATH, "1"};
  // Written out in full because environment_for needs a row. "abc" is set but is no number, which
  // is a different case from a variable that is not set.
  run.environment = {"LANG=C.UTF-8", "TZ=UTC",
                     "TERM=xterm",   "HOMEPATH=" + home.homepath(),
                     "WCNODEID=abc", "BBS_SHARED_HOME=accept"};
  for (std::string& variable : fixed_clock_variables("1993-02-24 09:15:00"))
    run.environment.push_back(variable);
  run.reply_after_ms = 0;
  PtyResult result = run_on_pty(run);
  EXPECT_EQ(result.status, 0) << result.output;
  // Takes the last match, so that both warnings are measured against the closing row of the
  // screen.
  std::size_t screen_end = result.output.rfind("PreScans Requested");
  std::size_t node = result.output.find("tarvendo: warning: WCNODEID \"abc\" is not a node number");
  std::size_t open = result.output.find("tarvendo: warning: " + home.path() +
                                        " is writable by all users and not sticky");
  ASSERT_NE(screen_end, std::string::npos) << result.output;
  // Needed beside the order checks below: a missing warning gives npos, which is greater than any
  // position and would pass them. Which of the two warnings comes first is left open.
  EXPECT_NE(node, std::string::npos) << result.output;
  EXPECT_NE(open, std::string::npos) << result.output;
  EXPECT_GT(node, screen_end) << result.output;
  EXPECT_GT(open, screen_end) << result.output;
}

}  // namespace
}  // namespace bbs::testing
