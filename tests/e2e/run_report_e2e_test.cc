// What the built programs tell the operator on standard error beside the
// stops: the warning for a user file that does not fit ConfDesc.dat, a dry
// run's prediction of the real run's refusals (run as another user in a
// home of root's files), the summary line that --verbose asks for, and the
// stop line in the system log.
#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <map>

#include "another_user.h"
#include "e2e.h"

namespace bbs::testing {
namespace {

namespace fs = std::filesystem;

bool has(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

// Ann asks in the morning and Bob in the afternoon, so the real run writes
// a batch whatever the hour; ten conferences: records of 870 + 1500 / 150 =
// 880 bytes.
const char* const kHome =
    "conferences 10\n"
    "user Ann|AM|\n"
    "user Bob|PM|\n"
    "node 1|Ann|Leeds\n";
constexpr int kRecordLength = 880;

// Every file of the home with its bytes, to see that a run changed nothing.
std::map<std::string, std::string> contents_of(const TempHome& home) {
  std::map<std::string, std::string> files;
  for (const auto& entry : fs::recursive_directory_iterator(home.path()))
    if (entry.is_regular_file())
      files[fs::relative(entry.path(), home.path()).string()] =
          home.read(fs::relative(entry.path(), home.path()).string());
  return files;
}

// A user file whose size is no whole number of records is warned of with
// both figures; the run goes on and its screen is the same.
TEST(UserFileMisfit, IsWarnedOfWithBothFiguresAndTheRunGoesOn) {
  struct Case {
    const char* program;
    int bytes_over;
  };
  for (const Case& c : {Case{TARVENDO_PATH, 100}, Case{TARVENDO_PATH, 879}, Case{RUSKELBY_PATH, 1},
                        Case{RUSKELBY_PATH, 0}}) {
    TempHome fitting;
    fitting.build(parse_description(kHome));
    TempHome home;
    home.build(parse_description(kHome));
    std::string users = home.read("Data/AllUsers.dat");
    ASSERT_EQ(users.size() % kRecordLength, 0u);
    long long records = static_cast<long long>(users.size() / kRecordLength);
    // Bytes of 0, which read as the bytes past the end read: the scan is
    // the same, and only the warning tells the two files apart.
    home.write("Data/AllUsers.dat", users + std::string(c.bytes_over, '\0'));

    ProgramResult expected = run_in(fitting, c.program, {"1"});
    ProgramResult run = run_in(home, c.program, {"1"});
    EXPECT_EQ(run.status, 0) << c.program << c.bytes_over << run.errors;
    EXPECT_EQ(run.output, expected.output) << c.program << c.bytes_over;
    if (c.bytes_over == 0) {
      EXPECT_EQ(run.errors, "") << c.program;
      continue;
    }
    std::string name = fs::path(c.program).filename().string();
    std::string size = std::to_string(users.size() + c.bytes_over);
    EXPECT_EQ(run.errors, name + ": warning: " + home.path() + "/Data/AllUsers.dat holds " + size +
                              " bytes, not a whole number of user records of 880 bytes, the "
                              "length that the 1500 bytes of " +
                              home.path() + "/ConfDesc.dat give (" + std::to_string(records) +
                              " records and " + std::to_string(c.bytes_over) +
                              " bytes over); the names read may be wrong\n")
        << c.program << c.bytes_over;
  }
}

// With no HOMEPATH at all the files are looked for in the current directory,
// but a stop leaves no Error.log there; an empty HOMEPATH names the current
// directory as the home, and the entry is kept there as always.
TEST(NoHomePath, LeavesNoErrorLogInTheCurrentDirectory) {
  struct Case {
    const char* program;
    bool home_path_empty;  // set and empty, rather than unset
    bool node;             // WCNODEID set
    const char* line;      // after "name: "
  };
  const Case cases[] = {
      {TARVENDO_PATH, false, true,
       "CONFDESC.DAT Not Found!: <cwd>/ConfDesc.dat: missing; HOMEPATH is empty or not set, so "
       "the files are looked for in the current directory (not noted in Error.log: HOMEPATH is "
       "not set)"},
      {RUSKELBY_PATH, false, false,
       "WCNODEID Not Set! (not noted in Error.log: HOMEPATH is not set)"},
      {RUSKELBY_PATH, true, false, "WCNODEID Not Set! (noted in <cwd>/Error.log)"},
  };
  for (const Case& c : cases) {
    TempHome cwd;
    RunOptions options;
    options.working_directory = cwd.path();
    if (c.home_path_empty) options.environment["HOMEPATH"] = "";
    if (c.node) options.environment["WCNODEID"] = "1";
    ProgramResult run = run_built_program(c.program, {"1"}, options);
    EXPECT_EQ(run.status, 1) << c.line;
    std::string line = c.line;
    if (std::size_t at = line.find("<cwd>"); at != std::string::npos)
      line.replace(at, 5, cwd.path());
    EXPECT_EQ(run.errors, fs::path(c.program).filename().string() + ": " + line + "\n");
    EXPECT_EQ(cwd.exists("Error.log"), c.home_path_empty) << c.line;
  }
}

// The home as a first try as root leaves it, and the BBS user (here nobody)
// then runs the programs: what the dry run tells is what stops the real run,
// with the same status, and the dry run changes nothing.
class DryRunAsAnotherUser : public ::testing::Test {
 protected:
  void SetUp() override {
    if (geteuid() != 0) GTEST_SKIP() << "needs root, to own the home's files";
    if (std::string why = another_user_missing(); !why.empty()) GTEST_SKIP() << why;
    home.build(parse_description(kHome));
    // The first try as root: a batch and an activity log of root's.
    ASSERT_EQ(tarvendo(home, {"1"}).status, 0);
    ASSERT_TRUE(home.exists("PreScan.bat"));
    ASSERT_TRUE(home.exists("Activity.001"));
  }

  ProgramResult as_nobody(const std::string& program, const std::vector<std::string>& args) {
    std::vector<std::string> argv = {"setpriv", "--reuid=nobody", "--regid=nogroup",
                                     "--clear-groups", programs.of(program)};
    argv.insert(argv.end(), args.begin(), args.end());
    // The machine's clock: the time-faking library's shared memory is
    // root's. Either half-day has a request in this home.
    std::vector<std::string> environment = {"WCNODEID=1", "HOMEPATH=" + home.homepath(),
                                            "PATH=/usr/bin:/bin"};
    return run_process(argv, environment, ProcessOptions{true, false, ""});
  }

  std::string at(const std::string& name) const { return home.path() + "/" + name; }

  TempHome home;
  ReachablePrograms programs;
};

std::string first_line(const std::string& text) {
  return text.substr(0, text.find('\n') + 1);
}

TEST_F(DryRunAsAnotherUser, TellsEachRefusalAndEndsWithTheRealRunsStatus) {
  struct Case {
    const char* name;
    const char* program;
    mode_t home_mode;
    std::vector<std::string> refused;  // in the order the dry run tells them
    std::string location;              // of each refusal, in the same order
  };
  const Case cases[] = {
      // The home takes no new name: the batch's writing name is the first.
      {"tarvendo, home of mode 0755",
       TARVENDO_PATH,
       0755,
       {"PreScan.new", "PreScan.bat", "Activity.001"},
       "opening; 0007:0003|opening; 0007:0003|opening; 0002:0003"},
      // The home takes new names, but root's old batch is not the user's.
      {"tarvendo, home of mode 1777",
       TARVENDO_PATH,
       01777,
       {"PreScan.bat", "Activity.001"},
       "opening; 0007:0003|opening; 0002:0003"},
      {"ruskelby, home of mode 0755",
       RUSKELBY_PATH,
       0755,
       {"Activity.001", "Data/AllUsers.dat"},
       "opening; 0002:0003|writing; 0004:0006"},
  };
  for (const Case& c : cases) {
    ASSERT_EQ(chmod(home.path().c_str(), c.home_mode), 0);
    const auto before = contents_of(home);
    ProgramResult dry = as_nobody(c.program, {"--dry-run", "1"});
    EXPECT_EQ(contents_of(home), before) << c.name;
    EXPECT_FALSE(home.exists("Error.log")) << c.name;

    std::string name = fs::path(c.program).filename().string();
    std::string expected;
    std::string locations = c.location;
    for (const std::string& file : c.refused) {
      std::string location = locations.substr(0, locations.find('|'));
      locations.erase(0, location.size() + 1);
      expected += name + ": dry run: Path/File access error: " + at(file) +
                  ": Permission denied (" + location + ")\n";
    }
    EXPECT_EQ(dry.errors, expected) << c.name;

    ProgramResult real = as_nobody(c.program, {"1"});
    EXPECT_EQ(real.status, 3) << c.name << real.errors;
    EXPECT_EQ(dry.status, real.status) << c.name;
    // The first refusal told is the one that stops the real run.
    std::string told = first_line(dry.errors);
    EXPECT_EQ(told.replace(told.find("dry run: "), 9, ""), real.errors) << c.name;
  }
}

// A home that others may swap files in stops the dry run as it stops the
// real one, before any file is looked at, with the same line and status.
TEST_F(DryRunAsAnotherUser, StopsWhereTheHomeFailsItsTrustCheck) {
  ASSERT_EQ(chmod(home.path().c_str(), 0777), 0);
  const auto before = contents_of(home);
  ProgramResult dry = as_nobody(TARVENDO_PATH, {"--dry-run", "1"});
  ProgramResult real = as_nobody(TARVENDO_PATH, {"1"});
  EXPECT_EQ(contents_of(home), before);
  EXPECT_EQ(real.status, 1) << real.errors;
  EXPECT_EQ(dry.status, real.status);
  EXPECT_EQ(dry.errors, real.errors);
  EXPECT_EQ(
      real.errors.rfind("tarvendo: " + home.path() + " is writable by all users and not sticky", 0),
      0u)
      << real.errors;
}

TEST_F(DryRunAsAnotherUser, EndsWithStatusZeroWhereEveryFileMayBeWritten) {
  for (const char* file : {"", "PreScan.bat", "Activity.001", "Data/AllUsers.dat"})
    ASSERT_EQ(chown(at(file).c_str(), 65534, 65534), 0) << file;
  for (const char* program : {TARVENDO_PATH, RUSKELBY_PATH}) {
    ProgramResult dry = as_nobody(program, {"--dry-run", "1"});
    EXPECT_EQ(dry.status, 0) << program << dry.errors;
    EXPECT_EQ(dry.errors, "") << program;
    EXPECT_EQ(as_nobody(program, {"1"}).status, 0) << program;
  }
}

// One line at the end, on standard error, only when asked; the screen and
// the files are the same either way.
TEST(Verbose, GivesOneSummaryLineAndChangesNothingElse) {
  struct Case {
    const char* name;
    const char* program;
    std::vector<std::string> args;
    const char* time;
    std::string line;  // <home>: the home's path; <records>: the user file's
  };
  const Case cases[] = {
      {"tarvendo, somebody asked",
       TARVENDO_PATH,
       {"--verbose", "1"},
       "1993-02-24 09:15:00",
       "tarvendo: <records> users scanned, 1 AM request, 1 name refused; <home>/PreScan.bat "
       "written"},
      {"tarvendo, a dry run",
       TARVENDO_PATH,
       {"1", "--verbose", "--dry-run"},
       "1993-02-24 15:15:00",
       "tarvendo: <records> users scanned, 1 PM request, 0 names refused; <home>/PreScan.bat "
       "would be written (dry run)"},
      {"ruskelby",
       RUSKELBY_PATH,
       {"1", "--verbose"},
       "1993-02-24 09:15:00",
       "ruskelby: user record 1 of <records>: status `AM' moved to `PM'; <home>/Data/AllUsers.dat "
       "written"},
  };
  const char* const home_text =
      "conferences 10\n"
      "user Ann|AM|\n"
      "user Bob|PM|\n"
      "user Cy & Co|AM|\n"
      "node 1|Ann|Leeds\n";
  for (const Case& c : cases) {
    TempHome quiet;
    quiet.build(parse_description(home_text));
    TempHome told;
    told.build(parse_description(home_text));
    std::vector<std::string> plain_args;
    for (const std::string& arg : c.args)
      if (arg != "--verbose") plain_args.push_back(arg);
    ProgramResult plain = run_in(quiet, c.program, plain_args, c.time);
    ProgramResult verbose = run_in(told, c.program, c.args, c.time);
    EXPECT_EQ(verbose.status, 0) << c.name;
    EXPECT_EQ(verbose.output, plain.output) << c.name;
    std::string line = c.line;
    line.replace(line.find("<home>"), 6, told.path());
    std::size_t records = told.read("Data/AllUsers.dat").size() / kRecordLength;
    line.replace(line.find("<records>"), 9, std::to_string(records));
    // A refused name is noted on the way when the screen is redirected.
    std::string expected = plain.errors + line + "\n";
    EXPECT_EQ(verbose.errors, expected) << c.name;
    EXPECT_EQ(contents_of(told).size(), contents_of(quiet).size()) << c.name;
    for (const auto& [file, bytes] : contents_of(quiet))
      if (file.rfind("Activity", 0) != 0) {
        EXPECT_EQ(told.read(file), bytes) << c.name << file;
      }
  }
}

// What reached the system log in one run of the program, read from a
// datagram socket at /dev/log in a mount namespace of the run's own (an
// empty tmpfs over /dev), which stands for the log daemon. Standard error
// goes to `errors_file`; with `journal`, JOURNAL_STREAM names that file as
// the journal names the stream it gives a service. Nothing when the
// namespace cannot be made here.
struct LoggedRun {
  bool made = false;
  int status = -1;
  std::string logged;  // the datagrams, each followed by "\n"
};

LoggedRun run_with_system_log(const std::string& program, const std::vector<std::string>& args,
                              const TempHome& home, const std::string& errors_file, bool journal) {
  int report[2];
  if (pipe(report) != 0) return {};
  pid_t child = fork();
  if (child == 0) {
    close(report[0]);
    auto say = [&](const std::string& text) {
      ssize_t put = write(report[1], text.data(), text.size());
      (void)put;
    };
    if (unshare(CLONE_NEWNS) != 0 || mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) ||
        mount("tmpfs", "/dev", "tmpfs", 0, "mode=0755") != 0)
      _exit(90);
    int log = socket(AF_UNIX, SOCK_DGRAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strcpy(address.sun_path, "/dev/log");
    if (log < 0 || bind(log, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) _exit(91);
    int errors = open(errors_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    int input = open((home.path() + "/ConfDesc.dat").c_str(), O_RDONLY | O_CREAT, 0644);
    struct stat error_stream {};
    fstat(errors, &error_stream);
    std::vector<std::string> environment = {"WCNODEID=1", "HOMEPATH=" + home.homepath()};
    if (journal)
      environment.push_back("JOURNAL_STREAM=" + std::to_string(error_stream.st_dev) + ":" +
                            std::to_string(error_stream.st_ino));
    pid_t run = fork();
    if (run == 0) {
      dup2(input, 0);
      dup2(errors, 1);
      dup2(errors, 2);
      std::vector<char*> argv = {const_cast<char*>(program.c_str())};
      for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
      argv.push_back(nullptr);
      std::vector<char*> envp;
      for (std::string& variable : environment) envp.push_back(variable.data());
      envp.push_back(nullptr);
      execve(program.c_str(), argv.data(), envp.data());
      _exit(127);
    }
    int status = 0;
    waitpid(run, &status, 0);
    say(std::to_string(WIFEXITED(status) ? WEXITSTATUS(status) : -1) + "\n");
    char datagram[4096];
    for (ssize_t got; (got = recv(log, datagram, sizeof datagram, MSG_DONTWAIT)) > 0;)
      say(std::string(datagram, static_cast<std::size_t>(got)) + "\n");
    _exit(0);
  }
  close(report[1]);
  std::string said;
  char buffer[4096];
  for (ssize_t got; (got = read(report[0], buffer, sizeof buffer)) > 0;)
    said.append(buffer, static_cast<std::size_t>(got));
  close(report[0]);
  int status = 0;
  waitpid(child, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || said.empty()) return {};
  LoggedRun result;
  result.made = true;
  result.status = std::stoi(said.substr(0, said.find('\n')));
  result.logged = said.substr(said.find('\n') + 1);
  return result;
}

// A stop's line reaches the system log with --syslog, or when standard
// error is the journal; otherwise, and at a normal end, nothing does.
TEST(SystemLog, TakesTheStopLineWhenAskedOrWhenStandardErrorIsTheJournal) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root, for a mount namespace";
  struct Case {
    const char* name;
    std::vector<std::string> args;
    bool journal;
    bool stop;
    bool logged;
  };
  const Case cases[] = {
      {"a stop, --syslog", {"--syslog", "1"}, false, true, true},
      {"a stop, the journal", {"1"}, true, true, true},
      {"a stop, neither", {"1"}, false, true, false},
      {"a normal end, --syslog", {"1", "--syslog"}, true, false, false},
  };
  for (const Case& c : cases) {
    TempHome home;
    home.build(parse_description(kHome));
    if (c.stop) home.remove("Data/AllUsers.dat");
    TempHome logs;
    LoggedRun run =
        run_with_system_log(TARVENDO_PATH, c.args, home, logs.path() + "/errors", c.journal);
    if (!run.made) GTEST_SKIP() << "no mount namespace here";
    EXPECT_EQ(run.status, c.stop ? 1 : 0) << c.name;
    std::string line = "ALLUSER.DAT Not Found!: " + home.path() + "/Data/AllUsers.dat: missing";
    std::string errors = logs.read("errors");
    EXPECT_EQ(errors.find(line) != std::string::npos, c.stop) << c.name << errors;
    if (!c.logged) {
      EXPECT_EQ(run.logged, "") << c.name;
      continue;
    }
    // One entry, under the program's name, at the error priority of the
    // user facility (<11>).
    ASSERT_EQ(std::count(run.logged.begin(), run.logged.end(), '\n'), 1) << c.name << run.logged;
    EXPECT_EQ(run.logged.rfind("<11>", 0), 0u) << c.name << run.logged;
    EXPECT_TRUE(has(run.logged, " tarvendo[")) << c.name << run.logged;
    EXPECT_TRUE(has(run.logged, line)) << c.name << run.logged;
  }
}

}  // namespace
}  // namespace bbs::testing
