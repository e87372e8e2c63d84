// What the built programs tell the operator on standard error beside the
// stops: the warning for a user file that does not fit ConfDesc.dat, a dry
// run's prediction of the real run's refusals (run as another user in a
// home of root's files), and the summary line that --verbose asks for.
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <map>

#include "another_user.h"
#include "e2e.h"

namespace bbs::testing {
namespace {

namespace fs = std::filesystem;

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
      {"tarvendo, home of mode 0777",
       TARVENDO_PATH,
       0777,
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

}  // namespace
}  // namespace bbs::testing
