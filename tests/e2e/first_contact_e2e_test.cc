// What an operator meets first, run end to end: words taken for options
// that are none, the dry run, a HOMEPATH that names no directory, stop lines
// that say what to fix, and the GNU-style --help and --version.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <thread>

#include "e2e.h"

namespace bbs::testing {
namespace {

namespace fs = std::filesystem;

// The fields after each name are @STATE@ and @MEMO2@, set crosswise so that in either half-day one
// user asks under argument 1 and the other under argument 2. In the morning 1 finds Ann Smith and
// 2 finds Bob Jones; in the afternoon they change places. Ann is also user record 1 and the caller
// on node 1, so she is the one Ruskelby acts on.
const char* const kHome =
    "conferences 10\n"
    "user Ann Smith|AM|PM\n"
    "user Bob Jones|PM|AM\n"
    "node 1|Ann Smith|Leeds\n";

// Binary mode keeps the CR LF pairs as they stand. A file that cannot be opened reads as no bytes
// and raises no error, so a caller that needs the file must check for content itself.
std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// Every entry under the directory with its bytes ("" for a directory).
std::map<std::string, std::string> tree_of(const std::string& directory) {
  // Names are kept relative to the directory, and two maps differ when an entry is added, removed
  // or renamed or when a file's bytes change. Times and permissions are not compared, so a file
  // rewritten with the same bytes goes unnoticed here; the strace test below looks at the calls
  // themselves.
  std::map<std::string, std::string> tree;
  for (const auto& entry : fs::recursive_directory_iterator(directory)) {
    std::string name = fs::relative(entry.path(), directory).string();
    tree[name] = entry.is_directory() ? "" : read_file(entry.path().string());
  }
  return tree;
}

class FirstContact : public ::testing::Test {
 protected:
  // googletest constructs the fixture anew for each test, so what one test removes or plants in
  // its home does not reach the next.
  FirstContact() { home.build(parse_description(kHome)); }
  // HOMEPATH comes in as text, not as a TempHome, so that a test can pass a path that is no home.
  // No clock is set here: the tests that expect AM lines through this helper rely on the default
  // of RunOptions being a morning.
  ProgramResult run(const std::string& program, const std::vector<std::string>& args,
                    const std::string& homepath, const std::string& node = "1") {
    RunOptions options;
    options.environment["WCNODEID"] = node;
    options.environment["HOMEPATH"] = homepath;
    return run_built_program(program, args, options);
  }
  TempHome home;
};

const char* const kPrograms[] = {TARVENDO_PATH, RUSKELBY_PATH};

// The file name without its folder is also the word with which the programs open their lines on
// standard error, so the expected texts are built from it.
std::string short_name(const std::string& program) {
  return fs::path(program).filename().string();
}

// A word that begins with a minus sign and is no option: the usage text and
// status 2, before the home is looked at.
TEST_F(FirstContact, AWordThatIsNoOptionIsRefusedAndTouchesNothing) {
  // The minus word stands first, second or alone, since the check must not depend on its place. A
  // real option that has to stand alone, such as --help after 1, is refused as well.
  const std::vector<std::vector<std::string>> refused = {
      {"1", "--bogus"}, {"--bogus", "1"}, {"1", "-q"}, {"1", "--help"}, {"2", "--version"}, {"-"}};
  // One snapshot serves all the runs: none of them may change the home, so a change made by an
  // early run would show in each later comparison too.
  auto before = tree_of(home.path());
  for (const char* program : kPrograms) {
    for (const auto& args : refused) {
      std::string words = args[0] + (args.size() > 1 ? " " + args[1] : "");
      ProgramResult result = run(program, args, home.homepath());
      EXPECT_EQ(result.status, 2) << short_name(program) << " " << words;
      EXPECT_NE(result.output.find("Correct Syntax is:\r\n"), std::string::npos) << words;
      // The word complained of is the first one if it begins with a minus sign, otherwise the
      // second: {"1", "-q"} gives "-q", {"--bogus", "1"} gives "--bogus".
      std::string word = args[0][0] == '-' ? args[0] : args[1];
      // An option that must stand alone is told so, not called none.
      std::string why = word == "--help" || word == "--version"
                            ? " must be the only word: " + short_name(program) + " " + word
                            : " is not an option: the options are --dry-run, --verbose, "
                              "--syslog, --help (-h), --version and --";
      // The comparison takes in the whole of standard error, so an extra line fails as well. For
      // {"2", "--version"} Tarvendo has to write: tarvendo: "--version" must be the only word:
      // tarvendo --version
      EXPECT_EQ(result.errors, short_name(program) + ": \"" + word + "\"" + why + "\n") << words;
      EXPECT_EQ(tree_of(home.path()), before) << short_name(program) << " " << words;
    }
  }
}

// The number rules stay: a word after the number that is no option word
// joins it, as before.
TEST_F(FirstContact, ANegativeNumberIsStillTheArgument) {
  // The status is 2 here as for a refused option, so the error text is what shows that -1 got as
  // far as the check of the number.
  ProgramResult result = run(TARVENDO_PATH, {"-1"}, home.homepath());
  EXPECT_EQ(result.status, 2);
  EXPECT_EQ(result.errors,
            "tarvendo: the argument must be 1 (the @STATE@ field) or 2 (the @MEMO2@ field)\n");
}

TEST_F(FirstContact, ADryRunOfTarvendoShowsTheBatchLinesAndWritesNothing) {
  // With an old batch file in place, a dry run that removed it, emptied it or wrote over it would
  // change the tree; without one, a removal could not be seen.
  home.write("PreScan.bat", "@Echo Off\r\nTomCat Old Request /PreScan\r\n");
  auto before = tree_of(home.path());
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"--dry-run", "1"}, std::vector<std::string>{"1", "--dry-run"}}) {
    ProgramResult result = run(TARVENDO_PATH, args, home.homepath());
    EXPECT_EQ(result.status, 0) << result.output;
    EXPECT_EQ(result.errors, "");
    EXPECT_NE(result.output.find(request("AM", "Ann Smith")), std::string::npos);
    // The closing line and the dry-run text are searched for as one string, which also proves that
    // nothing stands between them. closing(1, "AM") is " 1 AM PreScans Requested", twenty blanks
    // and CR LF.
    EXPECT_NE(result.output.find(closing(1, "AM") +
                                 "\r\nDry run: nothing written; PreScan.bat would hold:\r\n"
                                 "@Echo Off\r\n"
                                 "TomCat Ann Smith /PreScan\r\n"
                                 "and the activity log would get:\r\n"
                                 "      * PreScanned TomCat Packets Requested by 1 Callers\r\n"),
              std::string::npos)
        << result.output;
    EXPECT_EQ(tree_of(home.path()), before) << args[0];
  }
}

TEST_F(FirstContact, ADryRunOfTarvendoWithNobodyAskingSaysTheBatchWouldGo) {
  auto before = tree_of(home.path());
  RunOptions options;
  options.environment = {{"WCNODEID", "1"}, {"HOMEPATH", home.homepath()}};
  options.fake_time = "1993-02-24 15:00:00";
  ProgramResult result = run_built_program(TARVENDO_PATH, {"2", "--dry-run"}, options);
  EXPECT_EQ(result.status, 0);
  // Ann asked for the afternoon in the @MEMO2@ field: one request.
  EXPECT_NE(result.output.find("TomCat Ann Smith /PreScan\r\n"), std::string::npos);
  // A user record in a home of ten conferences is 880 bytes long and record 1 begins at byte 880,
  // so a file cut to 100 bytes holds no user and nobody can ask.
  home.write("Data/AllUsers.dat", home.read("Data/AllUsers.dat").substr(0, 100));
  // The test itself has just shortened the user file, so the snapshot must be taken again or the
  // comparison below would blame the program for it.
  before = tree_of(home.path());
  result = run_built_program(TARVENDO_PATH, {"2", "--dry-run"}, options);
  EXPECT_EQ(result.status, 0);
  EXPECT_NE(result.output.find(no_requests() +
                               "\r\nDry run: nothing written; PreScan.bat would be removed.\r\n"),
            std::string::npos)
      << result.output;
  EXPECT_EQ(tree_of(home.path()), before);
}

TEST_F(FirstContact, ADryRunOfRuskelbyShowsTheCallerAndTheStatusAndWritesNothing) {
  auto before = tree_of(home.path());
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"--dry-run", "1"}, std::vector<std::string>{"1", "--dry-run"}}) {
    // Ann is user record 1 with AM in @STATE@, and argument 1 in the morning switches that to PM.
    // The status line therefore names record 1 and both values, while the file must still hold AM.
    ProgramResult result = run(RUSKELBY_PATH, args, home.homepath());
    EXPECT_EQ(result.status, 0) << result.output;
    EXPECT_NE(result.output.find(ruskelby_caller("Ann Smith", "Leeds")), std::string::npos);
    EXPECT_NE(result.output.find("Afternoon PreScanned Packets Enabled\r\n\r\n"
                                 "Dry run: nothing written.\r\n"
                                 "The @STATE@ status of user record 1 would go from `AM' to "
                                 "`PM'.\r\n"),
              std::string::npos)
        << result.output;
    EXPECT_EQ(tree_of(home.path()), before) << args[0];
  }
}

// Shown, and told on standard error, but not logged.
TEST_F(FirstContact, AStopInADryRunIsNotLogged) {
  home.remove("Data/AllUsers.dat");
  // Taken after the removal, so an Error.log made by either program would appear as a new entry.
  auto before = tree_of(home.path());
  for (const char* program : kPrograms) {
    ProgramResult result = run(program, {"--dry-run", "1"}, home.homepath());
    EXPECT_EQ(result.status, 1);
    EXPECT_NE(result.output.find(alert("*** ALLUSER.DAT Not Found! ***")), std::string::npos);
    // The screen keeps the name ALLUSER.DAT, while standard error adds the path that was really
    // tried, Data/AllUsers.dat, and says that the log was left alone.
    EXPECT_EQ(result.errors, short_name(program) + ": ALLUSER.DAT Not Found!: " + home.path() +
                                 "/Data/AllUsers.dat: missing (dry run: not noted in Error.log)\n");
    EXPECT_EQ(tree_of(home.path()), before);
  }
}

// No call of the system opens, creates, moves or removes a file of the home.
TEST_F(FirstContact, ADryRunOpensNoFileForWriting) {
  if (std::system("command -v strace >/dev/null 2>&1") != 0) GTEST_SKIP() << "no strace";
  for (const char* program : kPrograms) {
    // The trace lies beside the home, not in it: the suffix is joined to the folder's own name.
    std::string trace = home.path() + ".trace";
    ProcessOptions options;
    // With -y strace prints the path behind each descriptor, so calls that take no file name can
    // still be matched to the home. Paths travel in environment variables and need no quoting in
    // the shell. Leak detection is off because LeakSanitizer cannot work under a tracer and would
    // spoil the status of a sanitizer build.
    ProgramResult result = run_process(
        {"/bin/sh", "-c",
         "exec strace -f -y -o \"$TRACE\" -e trace=%file,%desc \"$PROGRAM\" 1 --dry-run"},
        {"WCNODEID=1", "HOMEPATH=" + home.homepath(), "TRACE=" + trace,
         "PROGRAM=" + std::string(program), "PATH=/usr/bin:/bin", "ASAN_OPTIONS=detect_leaks=0"},
        options);
    EXPECT_EQ(result.status, 0) << result.output << result.errors;
    std::istringstream lines(read_file(trace));
    int opens = 0;
    for (std::string line; std::getline(lines, line);) {
      // Calls that do not name the home, such as the loading of libraries, are of no interest and
      // may open what they like.
      if (line.find(home.path()) == std::string::npos) continue;
      if (line.find("open") != std::string::npos) ++opens;
      for (const char* writing : {"O_WRONLY", "O_RDWR", "O_TRUNC", "rename", "unlink"})
        EXPECT_EQ(line.find(writing), std::string::npos) << short_name(program) << ": " << line;
    }
    // Guards against an empty success: if the trace were missing or showed the home under another
    // path, the loop would skip all its lines and the checks for writing would pass unseen.
    EXPECT_GE(opens, 2) << "the trace saw no opening in the home";
    fs::remove(trace);
  }
}

// A HOMEPATH without its separator that names a missing folder or a file
// would have every name run into it: the run ends before anything is made.
TEST_F(FirstContact, AHomePathThatNamesNoDirectoryWritesNothingAnywhere) {
  for (const char* program : kPrograms) {
    for (const std::string& homepath :
         {home.path() + "/nosuch", home.path() + "/ConfDesc.dat", home.path() + "/Data/x/y"}) {
      // Joined without a separator, "/nosuch" and PreScan.bat would make nosuchPreScan.bat inside
      // the home itself, which is why the home's tree is the thing to compare.
      auto before = tree_of(home.path());
      ProgramResult result = run(program, {"1"}, homepath);
      EXPECT_EQ(result.status, 1) << homepath;
      EXPECT_EQ(result.errors,
                short_name(program) + ": HOMEPATH \"" + homepath + "\" names no directory\n");
      // The caller's screen gets the same sentence, ended by CR LF and the bell.
      EXPECT_NE(result.output.find("HOMEPATH \"" + homepath + "\" names no directory\r\n\a"),
                std::string::npos);
      EXPECT_EQ(tree_of(home.path()), before) << homepath;
    }
  }
}

// The other run is waited for as long as BBS_LOCK_WAIT says, and the stop
// line says how long that was.
TEST_F(FirstContact, ASecondRunBesideAHeldBatchFileIsToldAnotherRunWritesIt) {
  // A flock lock belongs to the open file, not to the process or the name. The program opens
  // PreScan.new for itself and so meets this lock, even though the test is its parent.
  int held = open((home.path() + "/PreScan.new").c_str(), O_RDWR | O_CREAT, 0644);
  ASSERT_GE(held, 0);
  ASSERT_EQ(flock(held, LOCK_EX), 0);
  RunOptions options;
  options.environment = {{"WCNODEID", "1"}, {"HOMEPATH", home.homepath()}, {"BBS_LOCK_WAIT", "1"}};
  // The steady clock does not jump when the machine's time is set, so the measured wait cannot
  // come out too short or too long for that reason.
  auto start = std::chrono::steady_clock::now();
  ProgramResult result = run_built_program(TARVENDO_PATH, {"1"}, options);
  double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  close(held);
  EXPECT_EQ(result.status, 3);
  EXPECT_EQ(result.errors, "tarvendo: Permission denied: " + home.path() +
                               "/PreScan.new: another run is writing the batch file in this home "
                               "(still held after 1 s) (opening; 0007:0003)\n");
  // The lower bound proves that the full second was waited; the upper one leaves three seconds for
  // a slow machine but catches a run that ignores the setting and waits much longer.
  EXPECT_GE(seconds, 1.0);
  EXPECT_LT(seconds, 4.0);
  EXPECT_FALSE(home.exists("PreScan.bat"));
}

// A run that lets go within the wait is only a pause: the second run then
// writes its batch as if alone. Without a wait (0) it stops at once.
TEST_F(FirstContact, ARunThatLetsGoOfTheBatchFileInTimeIsWaitedOut) {
  for (const char* wait : {"10", "0"}) {
    // The first pass, with a wait of 10, leaves a batch file behind. It has to go before the pass
    // with 0, which expects none.
    home.remove("PreScan.bat");
    // Not handed on to the run, which would hold the lock with it.
    int held = open((home.path() + "/PreScan.new").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    ASSERT_GE(held, 0);
    ASSERT_EQ(flock(held, LOCK_EX), 0);
    // The lock is freed after 0.6 s: well inside a wait of 10 s, but too late for a run that does
    // not wait. The thread starts after the assertions, since a return with it unjoined would end
    // the whole test program.
    std::thread letting_go([held] {
      std::this_thread::sleep_for(std::chrono::milliseconds(600));
      close(held);
    });
    RunOptions options;
    options.environment = {
        {"WCNODEID", "1"}, {"HOMEPATH", home.homepath()}, {"BBS_LOCK_WAIT", wait}};
    ProgramResult result = run_built_program(TARVENDO_PATH, {"1"}, options);
    // Joined before the checks and before the continue below, because destroying a thread that is
    // still joinable calls std::terminate.
    letting_go.join();
    if (std::string(wait) == "0") {
      EXPECT_EQ(result.status, 3) << result.errors;
      EXPECT_FALSE(home.exists("PreScan.bat"));
      continue;
    }
    EXPECT_EQ(result.status, 0) << result.errors;
    EXPECT_EQ(result.errors, "");
    EXPECT_EQ(home.read("PreScan.bat"), "@Echo Off\r\nTomCat Ann Smith /PreScan\r\n");
  }
}

TEST_F(FirstContact, ALockWaitThatIsNoNumberOfSecondsIsRefused) {
  // The range is 0 to 3600 with both ends allowed: -1 and 3601 lie just outside it.
  for (const char* wait : {"ten", "-1", "3601", ""}) {
    RunOptions options;
    options.environment = {
        {"WCNODEID", "1"}, {"HOMEPATH", home.homepath()}, {"BBS_LOCK_WAIT", wait}};
    ProgramResult result = run_built_program(TARVENDO_PATH, {"1"}, options);
    EXPECT_EQ(result.status, 1) << wait;
    EXPECT_EQ(result.errors, std::string("tarvendo: BBS_LOCK_WAIT=\"") + wait +
                                 "\" is not a whole number of seconds from 0 to 3600\n");
    EXPECT_FALSE(home.exists("PreScan.bat"));
  }
}

// The stop's own cause first, then why Error.log could not keep it.
TEST_F(FirstContact, AnErrorLogThatCannotBeWrittenLeavesBothCauses) {
  // A directory under the log's name makes the log unwritable even for root, whom file permissions
  // would not stop. The environment below leaves out WCNODEID, which gives the stop that was to be
  // logged.
  home.make_directory("Error.log");
  RunOptions options;
  options.environment = {{"HOMEPATH", home.homepath()}};
  ProgramResult result = run_built_program(TARVENDO_PATH, {"1"}, options);
  EXPECT_EQ(result.status, 3);
  EXPECT_EQ(result.errors,
            "tarvendo: WCNODEID Not Set!, and Error.log could not note it: "
            "Path/File access error: " +
                home.path() + "/Error.log: Is a directory (the existence test; 0001:0001)\n");
}

// The entries of lines must open the answer in this order and without a gap; those of holds may
// stand anywhere, in any order.
struct AnswerCase {
  const char* program;
  const char* option;
  std::vector<std::string> lines;  // the first lines of the answer
  std::vector<std::string> holds;  // texts somewhere in it
};

TEST(Answers, HelpAndVersionTheGnuWay) {
  const AnswerCase cases[] = {
      {TARVENDO_PATH,
       "--version",
       {"tarvendo (prescan-tools) 1.2", "Copyright (c) 2026 Prescan Tools Developers",
        "License MIT: <https://opensource.org/license/mit>."},
       {}},
      {RUSKELBY_PATH, "--version", {"ruskelby (prescan-tools) 1.2"}, {"NO WARRANTY"}},
      {TARVENDO_PATH,
       "--help",
       {"Usage: tarvendo [--dry-run] 1|2", "  or:  tarvendo --help|--version", ""},
       {"\n  1            the @STATE@ field\n", "\n  2            the @MEMO2@ field",
        "\n  --dry-run ", "\n  --verbose ", "\n  --syslog ", "\n  --help, -h ", "\n  --version ",
        "\n  --           ends the options", "\nEnvironment:\n  WCNODEID ", "\n  HOMEPATH ",
        "\n  Data\\AllUsers.dat ", "\n  PreScan.bat ", "\nExit status:\n  0 ", "\n  3 ",
        "\nFull documentation: man tarvendo\n"}},
      {RUSKELBY_PATH,
       "--help",
       {"Usage: ruskelby [--dry-run] 1|2"},
       {"\n  NodeInfo.dat ", "\nFull documentation: man ruskelby\n"}},
      {RUSKELBY_PATH,
       "-h",
       {"Usage: ruskelby [--dry-run] 1|2"},
       {"\n  NodeInfo.dat ", "\nFull documentation: man ruskelby\n"}},
  };
  for (const AnswerCase& c : cases) {
    // No node number and no home: the answer needs neither and touches no file.
    ProgramResult result = run_built_program(c.program, {c.option}, RunOptions{});
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.errors, "");
    std::string first;
    for (const std::string& line : c.lines) first += line + "\n";
    // On an answer shorter than the expected lines, substr returns what there is, so the check
    // fails with both texts shown instead of throwing.
    EXPECT_EQ(result.output.substr(0, first.size()), first) << c.option;
    for (const std::string& text : c.holds)
      EXPECT_NE(result.output.find(text), std::string::npos) << c.option << ": " << text;
    // These answers end their lines with a plain newline, unlike the CR LF of the screen lines.
    EXPECT_EQ(result.output.find('\r'), std::string::npos);
  }
}

TEST(Answers, AHelpThatCannotBeWrittenEndsWithStatusOne) {
  for (const char* program : kPrograms) {
    for (const char* option : {"--help", "--version"}) {
      // Writes to /dev/full fail as on a full disk. With sh -c the words after the command become
      // $0 and $1, here the program and its option. Buffered output may fail as late as the last
      // flush, so the exit status has to take that into account too.
      ProgramResult result =
          run_process({"/bin/sh", "-c", "exec \"$0\" \"$1\" >/dev/full", program, option},
                      {"PATH=/usr/bin:/bin"}, ProcessOptions{});
      EXPECT_EQ(result.status, 1) << program << " " << option;
    }
  }
}

}  // namespace
}  // namespace bbs::testing
