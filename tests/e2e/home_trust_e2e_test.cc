// The built programs in homes that other users may or may not swap files in,
// set up by root: the modes and owners of the home, of Data and of a folder
// above the home, and a home reached through a link. Tarvendo stops where
// another user could put his own batch in place and changes nothing; where
// no one can, the runs give the same bytes as in a plain 0755 home.
#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <thread>

#include "another_user.h"
#include "e2e.h"

namespace bbs::testing {
namespace {

constexpr uid_t kNobody = 65534;

// No name that a batch line refuses, so that a normal run says nothing on
// standard error.
const char* const kHost =
    "conferences 10\n"
    "user Ann Smith|AM|\n"
    "user Dot|PM|\n"
    "node 1|Dot|Leeds\n";
const std::string kBatch = "@Echo Off\r\nTomCat Ann Smith /PreScan\r\n";

std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

void write_file(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

bool has(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

ProgramResult run(const std::string& program, const std::string& homepath,
                  const std::map<std::string, std::string>& extra = {}) {
  RunOptions options;
  options.environment = {{"WCNODEID", "1"}, {"HOMEPATH", homepath}};
  options.environment.insert(extra.begin(), extra.end());
  return run_built_program(program, {"1"}, options);
}

// Every name in the home with its bytes, for "nothing changed".
std::map<std::string, std::string> contents_of(const std::string& home) {
  std::map<std::string, std::string> found;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(home)) {
    std::string name = entry.path().string().substr(home.size());
    found[name] = entry.is_regular_file() ? read_file(entry.path().string()) : "<dir>";
  }
  return found;
}

// What a run in a plain 0755 home of root's gives: the reference bytes.
struct Outcome {
  ProgramResult tarvendo;
  ProgramResult ruskelby;
  std::map<std::string, std::string> files;
};

Outcome runs_in(const std::string& home, const std::string& homepath) {
  Outcome outcome;
  outcome.tarvendo = run(TARVENDO_PATH, homepath);
  outcome.ruskelby = run(RUSKELBY_PATH, homepath);
  outcome.files = contents_of(home);
  return outcome;
}

class HomeTrust : public ::testing::Test {
 protected:
  void SetUp() override {
    if (geteuid() != 0) GTEST_SKIP() << "needs root, to give folders to another user";
  }
  // A fresh home `home` inside `outer`, both 0755 and root's.
  std::string fresh_home(const TempHome& outer) {
    std::string home = outer.path() + "/bbs";
    std::string error;
    EXPECT_TRUE(write_host_home(home, parse_description(kHost), &error)) << error;
    chmod(outer.path().c_str(), 0755);
    chmod(home.c_str(), 0755);
    chmod((home + "/Data").c_str(), 0755);
    return home;
  }
};

// Homes no other user can swap files in: the same screen, files and no
// word on standard error as the plain one.
TEST_F(HomeTrust, SafeHomesGiveTheSameBytesWithoutAWarning) {
  TempHome plain_outer;
  std::string plain = fresh_home(plain_outer);
  Outcome reference = runs_in(plain, plain + "/");
  ASSERT_EQ(reference.tarvendo.status, 0) << reference.tarvendo.errors;
  ASSERT_EQ(reference.files.at("/PreScan.bat"), kBatch);
  ASSERT_EQ(reference.ruskelby.status, 0) << reference.ruskelby.errors;

  struct Case {
    const char* name;
    mode_t home_mode;
    uid_t home_owner;
  };
  for (const Case& c : {Case{"all may write, sticky", 01777, 0},
                        Case{"group may write, setgid and sticky", 03775, 0},
                        Case{"the BBS user's own", 0755, kNobody}}) {
    TempHome outer;
    std::string home = fresh_home(outer);
    ASSERT_EQ(chown(home.c_str(), c.home_owner, kNobody), 0);
    ASSERT_EQ(chmod(home.c_str(), c.home_mode), 0);
    Outcome outcome = runs_in(home, home + "/");
    EXPECT_EQ(outcome.tarvendo.status, 0) << c.name;
    EXPECT_EQ(outcome.tarvendo.output, reference.tarvendo.output) << c.name;
    EXPECT_EQ(outcome.tarvendo.errors, "") << c.name;
    EXPECT_EQ(outcome.ruskelby.status, 0) << c.name;
    EXPECT_EQ(outcome.ruskelby.output, reference.ruskelby.output) << c.name;
    EXPECT_EQ(outcome.ruskelby.errors, "") << c.name;
    EXPECT_EQ(outcome.files, reference.files) << c.name;
  }
}

// The same runs made by the BBS user himself, who owns the home and all in
// it: as cron runs them on most systems.
Outcome runs_as_owner_in(const std::string& home) {
  ReachablePrograms programs;
  auto as_owner = [&](const char* program) {
    // The clock is the program's alone: setpriv, still root, would make the
    // faking library's shared state where the program may not reach it.
    std::vector<std::string> argv = {"/usr/bin/setpriv", "--reuid=nobody", "--regid=nogroup",
                                     "--clear-groups", "/usr/bin/env"};
    for (const std::string& variable : fixed_clock_variables(RunOptions{}.fake_time))
      argv.push_back(variable);
    argv.push_back(programs.of(program));
    argv.push_back("1");
    return run_process(argv, {"WCNODEID=1", "HOMEPATH=" + home + "/", "TZ=UTC"}, {});
  };
  Outcome outcome;
  outcome.tarvendo = as_owner(TARVENDO_PATH);
  outcome.ruskelby = as_owner(RUSKELBY_PATH);
  outcome.files = contents_of(home);
  return outcome;
}

TEST_F(HomeTrust, TheBbsUsersOwnHomeRunByHimGivesTheSameBytes) {
  if (std::string why = another_user_missing(); !why.empty()) GTEST_SKIP() << why;
  TempHome plain_outer;
  std::string plain = fresh_home(plain_outer);
  Outcome reference = runs_in(plain, plain + "/");
  ASSERT_EQ(reference.tarvendo.status, 0) << reference.tarvendo.errors;
  for (mode_t mode : {mode_t{0755}, mode_t{03775}}) {
    TempHome outer;
    std::string home = fresh_home(outer);
    for (const auto& entry : std::filesystem::recursive_directory_iterator(home))
      ASSERT_EQ(lchown(entry.path().c_str(), kNobody, kNobody), 0);
    ASSERT_EQ(chown(home.c_str(), kNobody, kNobody), 0);
    ASSERT_EQ(chmod(home.c_str(), mode), 0);
    Outcome outcome = runs_as_owner_in(home);
    EXPECT_EQ(outcome.tarvendo.status, 0) << mode << outcome.tarvendo.errors;
    EXPECT_EQ(outcome.tarvendo.output, reference.tarvendo.output) << mode;
    EXPECT_EQ(outcome.tarvendo.errors, "") << mode;
    EXPECT_EQ(outcome.ruskelby.status, 0) << mode << outcome.ruskelby.errors;
    EXPECT_EQ(outcome.ruskelby.output, reference.ruskelby.output) << mode;
    EXPECT_EQ(outcome.ruskelby.errors, "") << mode;
    EXPECT_EQ(outcome.files, reference.files) << mode;
  }
}

// Where another user may swap the batch, Tarvendo writes nothing, removes
// nothing and logs nothing, and says which folder and what to do.
TEST_F(HomeTrust, TarvendoStopsWhereAnotherUserMaySwapTheBatch) {
  struct Case {
    const char* name;
    mode_t home_mode;
    mode_t outer_mode;
    uid_t outer_owner;
    bool outer_named;  // the folder above the home is the one named
    const char* reason;
  };
  for (const Case& c : {
           Case{"home 0777", 0777, 0755, 0, false, "is writable by all users and not sticky"},
           Case{"home 2775", 02775, 0755, 0, false, "is writable by its group and not sticky"},
           Case{"above 0777", 0755, 0777, 0, true, "is writable by all users and not sticky"},
           Case{"above another user's", 0755, 0755, kNobody, true,
                "is owned by nobody (uid 65534)"},
       }) {
    TempHome outer;
    std::string home = fresh_home(outer);
    ASSERT_EQ(chmod(home.c_str(), c.home_mode), 0);
    ASSERT_EQ(chown(outer.path().c_str(), c.outer_owner, 0), 0);
    ASSERT_EQ(chmod(outer.path().c_str(), c.outer_mode), 0);
    write_file(home + "/PreScan.bat", "old batch");
    std::map<std::string, std::string> before = contents_of(home);

    ProgramResult stopped = run(TARVENDO_PATH, home + "/");
    std::string named = c.outer_named ? outer.path() : home;
    EXPECT_EQ(stopped.status, 1) << c.name << stopped.errors;
    EXPECT_TRUE(has(stopped.errors, "tarvendo: " + named + " " + c.reason))
        << c.name << stopped.errors;
    if (c.outer_owner == 0) {
      EXPECT_TRUE(has(stopped.errors, "chmod +t " + named)) << c.name << stopped.errors;
      EXPECT_TRUE(has(stopped.errors, "chmod go-w " + named)) << c.name << stopped.errors;
    }
    EXPECT_EQ(contents_of(home), before) << c.name;

    ProgramResult accepted = run(TARVENDO_PATH, home + "/", {{"BBS_SHARED_HOME", "accept"}});
    EXPECT_EQ(accepted.status, 0) << c.name << accepted.errors;
    EXPECT_TRUE(has(accepted.errors, "tarvendo: warning: " + named + " " + c.reason))
        << c.name << accepted.errors;
    EXPECT_EQ(read_file(home + "/PreScan.bat"), kBatch) << c.name;
    chown(outer.path().c_str(), 0, 0);
  }
}

// The home reached through a link in a safe folder: the folder that holds
// what the link leads to counts.
TEST_F(HomeTrust, AFolderThatALinkLeadsToIsJudgedToo) {
  TempHome outer;
  std::string home = fresh_home(outer);
  ASSERT_EQ(chmod(outer.path().c_str(), 0777), 0);
  TempHome safe;
  ASSERT_EQ(symlink(home.c_str(), (safe.path() + "/home").c_str()), 0);
  ProgramResult stopped = run(TARVENDO_PATH, safe.path() + "/home/");
  EXPECT_EQ(stopped.status, 1) << stopped.errors;
  EXPECT_TRUE(has(stopped.errors, outer.path() + " is writable by all users and not sticky"))
      << stopped.errors;
  EXPECT_FALSE(std::filesystem::exists(home + "/PreScan.bat"));
}

// Ruskelby writes into Data: it goes on there, and warns.
TEST_F(HomeTrust, RuskelbyWarnsOfDataOrTheHomeAndChangesTheStatus) {
  for (const char* folder : {"", "/Data"}) {
    TempHome outer;
    std::string home = fresh_home(outer);
    ASSERT_EQ(chmod((home + folder).c_str(), 0777), 0);
    std::string users = read_file(home + "/Data/AllUsers.dat");
    ProgramResult changed = run(RUSKELBY_PATH, home + "/");
    EXPECT_EQ(changed.status, 0) << folder << changed.errors;
    EXPECT_TRUE(has(changed.errors, "ruskelby: warning: " + home + folder +
                                        " is writable by all users and not sticky"))
        << folder << changed.errors;
    EXPECT_NE(read_file(home + "/Data/AllUsers.dat"), users) << folder;
    EXPECT_TRUE(has(read_file(home + "/Activity.001"), "Changed to `NO'")) << folder;
  }
}

// What the racer said of its race.
struct RaceTally {
  bool answered = false;
  bool armed = false;  // it could put a file of its own in the home
  long tries = 0;      // renames over the batch file's names
};

RaceTally tally_of(const ProgramResult& racer) {
  RaceTally tally;
  int armed = 0;
  tally.answered =
      std::sscanf(racer.output.c_str(), "armed %d tries %ld", &armed, &tally.tries) == 2;
  tally.armed = armed == 1;
  return tally;
}

bool exists(const std::string& path) {
  struct stat info;
  return lstat(path.c_str(), &info) == 0;
}

// Another user in the home's group races each of `runs` Tarvendo runs for
// the batch file (support/home_racer.cc, as nobody); `after_run` looks at
// the home after each run, while the racer still watches.
RaceTally race_tarvendo(const std::string& home, int runs,
                        const std::function<void(const ProgramResult&)>& after_run) {
  TempHome control;
  chmod(control.path().c_str(), 0777);
  ReachablePrograms programs;
  const std::string racer_program = programs.of(HOME_RACER_PATH);
  ProgramResult racer;
  std::thread watching([&] {
    racer = run_process({"/usr/bin/setpriv", "--reuid=nobody", "--regid=nogroup", "--clear-groups",
                         racer_program, home, control.path(), "120"},
                        {"PATH=/usr/bin:/bin"}, ProcessOptions{});
  });
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (!exists(control.path() + "/ready") && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  if (exists(control.path() + "/ready")) {
    for (int i = 0; i < runs; ++i) after_run(run(TARVENDO_PATH, home + "/"));
  }
  write_file(control.path() + "/stop", "");
  watching.join();
  return tally_of(racer);
}

// The racer of the field: between the run's last look at PreScan.new and
// its move into place, or after it, another user renames his own file over
// the batch. Where the home is sticky he cannot, and the batch stays the
// run's; where it is not, Tarvendo makes no batch for him to take.
TEST_F(HomeTrust, AnotherUserRacingForTheBatchNeverGetsHisCommandsIn) {
  if (std::string why = another_user_missing(); !why.empty()) GTEST_SKIP() << why;
  const group* nogroup = getgrnam("nogroup");
  if (!nogroup) GTEST_SKIP() << "no group nogroup on this machine";
  struct Case {
    const char* name;
    mode_t home_mode;
    int status;  // of every run
  };
  for (const Case& c : {Case{"all may write, sticky", 01777, 0},
                        Case{"the group may write, setgid and sticky", 03775, 0},
                        Case{"all may write, not sticky", 0777, 1},
                        Case{"the group may write, setgid, not sticky", 02775, 1}}) {
    TempHome outer;
    std::string home = fresh_home(outer);
    // The racer is of the home's group, so a group bit lets him in.
    ASSERT_EQ(chown(home.c_str(), 0, nogroup->gr_gid), 0);
    ASSERT_EQ(chmod(home.c_str(), c.home_mode), 0);
    int runs = 0;
    int taken = 0;
    RaceTally tally = race_tarvendo(home, 60, [&](const ProgramResult& done) {
      ++runs;
      EXPECT_EQ(done.status, c.status) << c.name << ", run " << runs << done.errors;
      if (c.status != 0) return;
      struct stat batch;
      bool root_s = lstat((home + "/PreScan.bat").c_str(), &batch) == 0 && S_ISREG(batch.st_mode) &&
                    batch.st_uid == 0 && (batch.st_mode & 022) == 0;
      if (!root_s || read_file(home + "/PreScan.bat") != kBatch) ++taken;
    });
    ASSERT_TRUE(tally.answered) << c.name;
    EXPECT_EQ(runs, 60) << c.name << ": the racer never got ready";
    EXPECT_TRUE(tally.armed) << c.name << ": the racer could not write in the home";
    EXPECT_EQ(taken, 0) << c.name << ": runs whose batch was not the run's own";
    if (c.status == 0) {
      EXPECT_GT(tally.tries, 0) << c.name << ": the racer saw no batch made";
      // Once he has stopped: the batch that cron runs next.
      struct stat batch;
      ASSERT_EQ(lstat((home + "/PreScan.bat").c_str(), &batch), 0) << c.name;
      EXPECT_EQ(batch.st_uid, 0u) << c.name;
      EXPECT_EQ(read_file(home + "/PreScan.bat"), kBatch) << c.name;
    } else {
      EXPECT_EQ(tally.tries, 0) << c.name << ": a batch file was begun";
      EXPECT_FALSE(exists(home + "/PreScan.bat")) << c.name;
      EXPECT_FALSE(exists(home + "/PreScan.new")) << c.name;
    }
  }
}

}  // namespace
}  // namespace bbs::testing
