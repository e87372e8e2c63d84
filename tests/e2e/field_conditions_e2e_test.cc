// The built programs under the conditions of a live system: started with
// standard streams closed, a link or a leftover where the batch file goes,
// the host rewriting a file while it is tested, a user file on a read-only
// mount, and a second Tarvendo run while the first still writes.
#include <fcntl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "e2e.h"

namespace bbs::testing {
namespace {

// Record length 880 (ten conferences); a record's field at r * 880 + P.
constexpr std::size_t kRecordLength = 880;
constexpr std::size_t kStateAt = 260;

const char* const kHost =
    "conferences 10\n"
    "user Ann Smith|AM|\n"
    "user Bob & Co|AM|\n"
    "user Cy | Del|AM|\n"
    "user Dot|PM|\n"
    "node 1|Dot|Leeds\n";

const std::string kBatch = "@Echo Off\r\nTomCat Ann Smith /PreScan\r\n";

// The shell word of each variable that gives the program the fixed clock.
std::string fixed_clock_words() {
  std::string words;
  for (const std::string& variable : fixed_clock_variables("1993-02-24 09:15:00"))
    words += " '" + variable + "'";
  return words;
}

// Runs the program through the shell with its redirections. Only the
// program gets the fixed clock: a shell that the time-faking library had
// been loaded into would leave its shared memory behind when it execs.
ProgramResult run_redirected(const TempHome& home, const std::string& program,
                             const std::string& command) {
  RunOptions options;
  options.fake_time = "";
  options.environment = {{"WCNODEID", "1"}, {"HOMEPATH", home.homepath()}};
  return run_built_program("/bin/bash", {"-c", command, program}, options);
}

class FieldConditions : public ::testing::Test {
 protected:
  void SetUp() override { home.build(parse_description(kHost)); }
  TempHome home;
};

// The console's lines must not go into the first file opened. These runs
// take the machine's clock: the time-faking library would itself take the
// first free descriptor and so hide the fault. In either half-day exactly
// one plain name asks: Ann Smith in the morning, Pam Jones in the afternoon.
TEST(ClosedStandardStreams, TakeNoFile) {
  TempHome home;
  home.build(
      parse_description("conferences 10\n"
                        "user Ann Smith|AM|\n"
                        "user Pam Jones|PM|\n"
                        "user Bob & Co|AM|\n"
                        "user Cy | Del|PM|\n"
                        "user Dot|NO|\n"
                        "node 1|Dot|Leeds\n"));
  struct Case {
    const char* closed;
    const char* redirections;
  };
  const std::string users = home.read("Data/AllUsers.dat");
  std::string toggled = users;
  toggled.replace(5 * kRecordLength + kStateAt - 1, 3,
                  "\x02"
                  "AM");
  for (const Case& c : {Case{"output", ">&-"}, Case{"input and output", "<&- >&-"},
                        Case{"all three", "<&- >&- 2>&-"}, Case{"input", "<&-"}}) {
    home.write("Data/AllUsers.dat", users);
    home.remove("PreScan.bat");
    home.remove("Activity.001");
    ProgramResult batch =
        run_redirected(home, TARVENDO_PATH, std::string("exec \"$0\" 1 ") + c.redirections);
    EXPECT_EQ(batch.status, 0) << c.closed << ": " << batch.output;
    EXPECT_EQ(home.read("Data/AllUsers.dat"), users) << c.closed;
    const std::string written = home.read("PreScan.bat");
    EXPECT_TRUE(written == "@Echo Off\r\nTomCat Ann Smith /PreScan\r\n" ||
                written == "@Echo Off\r\nTomCat Pam Jones /PreScan\r\n")
        << c.closed << ": " << written;
    EXPECT_EQ(home.read("Activity.001"),
              "      * PreScanned TomCat Packets Requested by 1 Callers\r\n")
        << c.closed;

    ProgramResult toggle =
        run_redirected(home, RUSKELBY_PATH, std::string("exec \"$0\" 1 ") + c.redirections);
    EXPECT_EQ(toggle.status, 0) << c.closed << ": " << toggle.output;
    EXPECT_EQ(home.read("Data/AllUsers.dat"), toggled) << c.closed;
    EXPECT_FALSE(home.exists("Error.log")) << c.closed;
  }
}

TEST_F(FieldConditions, ALinkAtTheBatchFileIsReplacedNotWrittenThrough) {
  const std::string users = home.read("Data/AllUsers.dat");
  ASSERT_EQ(
      symlink((home.path() + "/Data/AllUsers.dat").c_str(), (home.path() + "/PreScan.bat").c_str()),
      0);
  EXPECT_EQ(tarvendo(home, {"1"}).status, 0);
  EXPECT_EQ(home.read("Data/AllUsers.dat"), users);
  struct stat batch;
  ASSERT_EQ(lstat((home.path() + "/PreScan.bat").c_str(), &batch), 0);
  EXPECT_TRUE(S_ISREG(batch.st_mode));
  EXPECT_EQ(home.read("PreScan.bat"), kBatch);
}

// Moved into place, the batch file keeps the name a DOS tree gave it.
TEST_F(FieldConditions, ABatchFileUnderItsDosNameKeepsThatName) {
  home.write("PRESCAN.BAT", "old\r\n");
  EXPECT_EQ(tarvendo(home, {"1"}).status, 0);
  EXPECT_EQ(home.read("PRESCAN.BAT"), kBatch);
  EXPECT_FALSE(home.exists("PreScan.bat"));
}

// A run that was killed while writing left its file behind; it holds
// nobody out.
TEST_F(FieldConditions, ABatchFileLeftHalfWrittenByAKilledRunIsTakenOver) {
  home.write("PreScan.new", "@Echo Off\r\nTomCat Half Wri");
  home.write("PreScan.bat", "old\r\n");
  EXPECT_EQ(tarvendo(home, {"1"}).status, 0);
  EXPECT_EQ(home.read("PreScan.bat"), kBatch);
  EXPECT_FALSE(home.exists("PreScan.new"));
}

TEST_F(FieldConditions, ARunThatFailsWhileWritingLeavesNoBatchFile) {
  home.write("PreScan.bat", "old\r\n");
  // No file may grow past 5 bytes; ignored, the signal of the limit leaves
  // the write to fail as on a full disk.
  ProgramResult run = run_redirected(
      home, TARVENDO_PATH,
      "trap '' XFSZ; exec prlimit --fsize=5 env" + fixed_clock_words() + " \"$0\" 1");
  EXPECT_EQ(run.status, 3) << run.output;
  EXPECT_NE(run.output.find("Disk full in module TARVENDO at address 0007:0006"), std::string::npos)
      << run.output;
  EXPECT_FALSE(home.exists("PreScan.bat"));
  EXPECT_FALSE(home.exists("PreScan.new"));
}

// The host empties the user file to write it anew and writes it a moment
// later; a file removed in between would be lost with all it then holds.
TEST_F(FieldConditions, AFileTheHostIsRewritingIsNotRemovedByTheTest) {
  const std::string users = home.read("Data/AllUsers.dat");
  int host = open((home.path() + "/Data/AllUsers.dat").c_str(), O_WRONLY | O_TRUNC);
  ASSERT_GE(host, 0);
  ProgramResult run = tarvendo(home, {"1"});
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.output.find("*** ALLUSER.DAT Not Found! ***"), std::string::npos) << run.output;
  ASSERT_EQ(write(host, users.data(), users.size()), static_cast<ssize_t>(users.size()));
  close(host);
  EXPECT_EQ(home.read("Data/AllUsers.dat"), users);
  // Absent stays absent.
  home.remove("ConfDesc.dat");
  EXPECT_EQ(tarvendo(home, {"1"}).status, 1);
  EXPECT_FALSE(home.exists("ConfDesc.dat"));
}

// The data folder mounted read-only over itself, for as long as it lives.
class ReadOnlyMount {
 public:
  explicit ReadOnlyMount(const std::string& folder) : folder_(folder) {
    if (mount(folder.c_str(), folder.c_str(), nullptr, MS_BIND, nullptr) != 0) return;
    mounted_ = true;
    read_only_ =
        mount(nullptr, folder.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) == 0;
  }
  ~ReadOnlyMount() {
    if (mounted_) umount(folder_.c_str());
  }
  bool read_only() const { return read_only_; }

 private:
  std::string folder_;
  bool mounted_ = false;
  bool read_only_ = false;
};

// Neither the log nor the caller hears of a change that did not happen.
TEST_F(FieldConditions, AWriteBackThatTheMountRefusesIsNeitherLoggedNorTold) {
  const std::string users = home.read("Data/AllUsers.dat");
  ReadOnlyMount data(home.path() + "/Data");
  if (!data.read_only()) GTEST_SKIP() << "no read-only bind mount here (needs root)";
  ProgramResult run = ruskelby(home, {"1"});
  EXPECT_EQ(run.status, 3) << run.output;
  EXPECT_NE(run.output.find("\r\nPath/File access error in module RUSKELBY at address 0004:0006"),
            std::string::npos)
      << run.output;
  EXPECT_EQ(run.output.find("Enabled"), std::string::npos) << run.output;
  EXPECT_FALSE(home.exists("Activity.001"));
  EXPECT_EQ(home.read("Data/AllUsers.dat"), users);
}

}  // namespace
}  // namespace bbs::testing
