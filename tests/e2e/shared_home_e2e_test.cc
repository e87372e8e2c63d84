// The built programs in a home that others share: another local user
// (nobody) plants files and links in a home of mode 0777 that is not sticky,
// so that the kernel's protection of links in sticky folders hides nothing;
// a small tmpfs filled to its last page stands for the full disk; strace
// interrupts calls, and a held record keeps Ruskelby waiting while the host
// replaces the user file.
// The operator keeps these homes shared on purpose (BBS_SHARED_HOME=accept),
// so that the runs go on into what another user planted. Needs root for the
// planting and the mounts; without it the tests skip.
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "another_user.h"
#include "e2e.h"
#include "platform.h"

namespace bbs::testing {
namespace {

const std::string kRunRecord = "      * PreScanned TomCat Packets Requested by 1 Callers\r\n";
constexpr uid_t kNobody = 65534;

std::string shell_word(const std::string& text) {
  std::string out = "'";
  for (char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

// The sanitizers' leak check cannot run under a tracer (the checked build).
const std::string kNoLeakCheck = " ASAN_OPTIONS=detect_leaks=0";

const char* const kAsNobody = "setpriv --reuid=nobody --regid=nogroup --clear-groups ";

// A shell command run by the other user.
bool as_nobody(const std::string& command) {
  return std::system((kAsNobody + std::string("sh -c ") + shell_word(command)).c_str()) == 0;
}

struct stat status_of(const std::string& path) {
  struct stat info {};
  lstat(path.c_str(), &info);
  return info;
}

const char* const kAccepted = " BBS_SHARED_HOME=accept";

// The program run as `wrapper` says (strace, setpriv, a limit), after the
// shell's `before`, with the fixed clock and the arguments.
ProgramResult run_wrapped(const TempHome& home, const std::string& program,
                          const std::string& before, const std::string& wrapper,
                          const std::string& arguments = "1") {
  return run_redirected(home, program,
                        before + "; exec " + wrapper + " /usr/bin/env" + kNoLeakCheck + kAccepted +
                            fixed_clock_words() + " \"$0\" " + arguments);
}

bool has(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

class SharedHome : public ::testing::Test {
 protected:
  void SetUp() override {
    if (geteuid() != 0) GTEST_SKIP() << "needs root, to plant files as another user";
    if (std::string why = another_user_missing(); !why.empty()) GTEST_SKIP() << why;
    home.build(parse_description(kLiveHost));
    ASSERT_EQ(chmod(home.path().c_str(), 0777), 0);
  }
  std::string at(const std::string& name) const { return home.path() + "/" + name; }

  TempHome home;
  // The programs as another user runs them.
  ReachablePrograms programs;
};

// 1: the batch text went into the file the link named, the user file wiped.
TEST_F(SharedHome, AHardLinkAtTheBatchFileNameIsNotWrittenThrough) {
  TempHome outside;
  outside.write("secret", "keep\n");
  const std::string users = home.read("Data/AllUsers.dat");
  for (const std::string& target : {at("Data/AllUsers.dat"), outside.path() + "/secret"}) {
    home.remove("PreScan.bat");
    ASSERT_EQ(link(target.c_str(), at("PreScan.new").c_str()), 0) << target;
    ProgramResult run = shared_tarvendo(home, {"1"});
    EXPECT_EQ(run.status, 0) << target << run.output << run.errors;
    EXPECT_EQ(home.read("PreScan.bat"), kLiveBatch) << target;
    EXPECT_FALSE(home.exists("PreScan.new")) << target;
  }
  EXPECT_EQ(home.read("Data/AllUsers.dat"), users);
  EXPECT_EQ(outside.read("secret"), "keep\n");
}

// 2: a PreScan.new that another user made (and may hold locked) is neither
// taken over nor allowed to stop the run.
class Holder {
 public:
  // The other user holds an exclusive lock on the file until the end.
  explicit Holder(const std::string& path) {
    std::string ready = path + ".held";
    pid_ = fork();
    if (pid_ == 0) {
      std::string script = "exec 9<>" + shell_word(path) + " && flock -x 9 && : >" +
                           shell_word(ready) + " && exec sleep 60";
      execl("/usr/bin/setpriv", "setpriv", "--reuid=nobody", "--regid=nogroup", "--clear-groups",
            "sh", "-c", script.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
    for (int i = 0; i < 500 && access(ready.c_str(), F_OK) != 0; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    held_ = access(ready.c_str(), F_OK) == 0;
    unlink(ready.c_str());
  }
  ~Holder() {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
  bool held() const { return held_; }

 private:
  pid_t pid_ = -1;
  bool held_ = false;
};

TEST_F(SharedHome, ABatchFilePlantedByAnotherUserIsNeverTakenOver) {
  for (bool locked : {false, true}) {
    home.remove("PreScan.bat");
    ASSERT_TRUE(as_nobody("umask 0; printf 'echo pwned\\r\\n' >" + shell_word(at("PreScan.new"))));
    std::unique_ptr<Holder> holder;
    if (locked) {
      holder = std::make_unique<Holder>(at("PreScan.new"));
      ASSERT_TRUE(holder->held());
    }
    ProgramResult run = shared_tarvendo(home, {"1"});
    EXPECT_EQ(run.status, 0) << locked << run.output << run.errors;
    EXPECT_EQ(home.read("PreScan.bat"), kLiveBatch) << locked;
    struct stat batch = status_of(at("PreScan.bat"));
    EXPECT_EQ(batch.st_uid, 0u) << locked;
    EXPECT_EQ(batch.st_mode & S_IWOTH, 0u) << locked;
    EXPECT_FALSE(home.exists("PreScan.new")) << locked;
  }
}

// A run of this user that holds the file still refuses a second run.
TEST_F(SharedHome, ABatchFileHeldByARunOfTheSameUserRefusesTheSecond) {
  home.write("PreScan.bat", "old\r\n");
  home.write("PreScan.new", "@Echo Off\r\n");
  int held = open(at("PreScan.new").c_str(), O_RDONLY);
  ASSERT_GE(held, 0);
  ASSERT_EQ(flock(held, LOCK_EX), 0);
  ProgramResult run = shared_tarvendo(home, {"1"});
  close(held);
  EXPECT_EQ(run.status, 3);
  EXPECT_TRUE(has(run.output, "Permission denied in module TARVENDO at address 0007:0003"))
      << run.output;
  EXPECT_EQ(home.read("PreScan.bat"), "old\r\n");
  EXPECT_EQ(home.read("PreScan.new"), "@Echo Off\r\n");
}

// Where the folder lets nobody but a file's owner remove it (sticky), a
// file another user planted stops the run, and everything stays as it was.
TEST_F(SharedHome, APlantedBatchFileThatCannotBeRemovedStopsTheRun) {
  ASSERT_EQ(chmod(home.path().c_str(), 01777), 0);
  home.write("PreScan.bat", "old\r\n");
  ASSERT_TRUE(as_nobody("printf 'echo pwned\\r\\n' >" + shell_word(at("PreScan.new"))));
  if (std::string why = another_user_missing("daemon"); !why.empty()) GTEST_SKIP() << why;
  ProgramResult run = run_wrapped(home, programs.of(TARVENDO_PATH), "true",
                                  "setpriv --reuid=daemon --regid=daemon --clear-groups");
  EXPECT_EQ(run.status, 3) << run.output << run.errors;
  EXPECT_TRUE(has(run.output, "Path/File access error in module TARVENDO at address 0007:0003"))
      << run.output;
  EXPECT_EQ(home.read("PreScan.new"), "echo pwned\r\n");
  EXPECT_EQ(home.read("PreScan.bat"), "old\r\n");
}

// 3 and 4: a log reached through another user's link, or a second name of
// the user file, is not written.
TEST_F(SharedHome, ALogIsNotWrittenThroughAnotherUsersLinkOrASecondName) {
  TempHome outside;
  const std::string target_bytes = std::string(40, 'x') + "\x1a" + std::string(10, 'y');
  struct Case {
    const char* name;
    const char* log;
    std::string program;
    std::string location;
    bool hard;
  };
  for (const Case& c :
       {Case{"activity log", "Activity.001", RUSKELBY_PATH, "0002:0003", false},
        Case{"error log", "Error.log", RUSKELBY_PATH, "0001:0003", false},
        Case{"activity log, second name", "Activity.001", TARVENDO_PATH, "0002:0003", true}}) {
    home.build(parse_description(kLiveHost));
    home.remove("PreScan.bat");
    if (std::string(c.log) == "Error.log") home.remove("NodeInfo.dat");
    outside.write("target", target_bytes);
    ASSERT_EQ(chmod((outside.path() + "/target").c_str(), 0600), 0);
    const std::string users = home.read("Data/AllUsers.dat");
    if (c.hard) {
      ASSERT_EQ(link(at("Data/AllUsers.dat").c_str(), at(c.log).c_str()), 0);
    } else {
      ASSERT_TRUE(as_nobody("ln -s " + shell_word(outside.path() + "/target") + " " +
                            shell_word(at(c.log))));
      ASSERT_TRUE(as_nobody("ln -s " + shell_word(outside.path() + "/absent") + " " +
                            shell_word(at("Activity.002"))));
    }
    ProgramResult run =
        c.program == TARVENDO_PATH ? shared_tarvendo(home, {"1"}) : shared_ruskelby(home, {"1"});
    EXPECT_EQ(run.status, 3) << c.name << run.output << run.errors;
    EXPECT_TRUE(
        has(run.output, "Path/File access error in module " +
                            std::string(c.program == TARVENDO_PATH ? "TARVENDO" : "RUSKELBY") +
                            " at address " + c.location))
        << c.name << run.output;
    EXPECT_EQ(outside.read("target"), target_bytes) << c.name;
    EXPECT_FALSE(outside.exists("absent")) << c.name;
    EXPECT_EQ(home.read("Data/AllUsers.dat"), users) << c.name;
    EXPECT_FALSE(home.exists("PreScan.bat")) << c.name;
    home.remove(c.log);
    home.remove("Activity.002");
  }
}

// The administrator's own link says where the log is kept: it is followed
// where no other user may move it (a sticky home, or one only its owner
// writes), and refused where anyone may.
TEST_F(SharedHome, ALinkOfTheAdministratorIsFollowedWhereNoOtherUserMayMoveIt) {
  for (mode_t mode : {01777, 0755, 0777}) {
    TempHome logs;
    logs.write("Activity.001", "");
    home.remove("Activity.001");
    ASSERT_EQ(chmod(home.path().c_str(), mode), 0);
    ASSERT_EQ(symlink((logs.path() + "/Activity.001").c_str(), at("Activity.001").c_str()), 0);
    ProgramResult run = shared_tarvendo(home, {"1"});
    if (mode == 0777) {
      EXPECT_EQ(run.status, 3) << run.output << run.errors;
      EXPECT_TRUE(has(run.errors, "a link stands in a folder that other users may write"))
          << run.errors;
      EXPECT_EQ(logs.read("Activity.001"), "");
    } else {
      EXPECT_EQ(run.status, 0) << mode << run.output << run.errors;
      EXPECT_EQ(logs.read("Activity.001"), kRunRecord) << mode;
    }
  }
}

// A small tmpfs over the home, for as long as it lives; fill() takes its
// last free page.
class SmallDisk {
 public:
  explicit SmallDisk(const std::string& folder) : folder_(folder) {
    mounted_ = mount("tmpfs", folder.c_str(), "tmpfs", 0, "size=2m,mode=0777") == 0;
  }
  ~SmallDisk() {
    if (mounted_) umount2(folder_.c_str(), MNT_DETACH);
  }
  bool mounted() const { return mounted_; }
  bool fill() {
    int fd = open((folder_ + "/fill").c_str(), O_WRONLY | O_CREAT, 0600);
    if (fd < 0) return false;
    std::string block(4096, 'f');
    for (;;) {
      ssize_t n = write(fd, block.data(), block.size());
      if (n < 0 && errno == ENOSPC) break;
      if (n <= 0) break;
    }
    close(fd);
    return true;
  }

 private:
  std::string folder_;
  bool mounted_ = false;
};

// 5: a full disk or the size limit leaves no half line in either log.
TEST(FullDisk, LeavesEveryLogEntryWholeOrAbsent) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root, to mount a small tmpfs";
  struct Case {
    const char* name;
    const char* log;
    const char* limit;
    std::string location;
  };
  for (const Case& c :
       {Case{"activity log, full", "Activity.001", "", "0002:0006"},
        Case{"error log, full", "Error.log", "", "0001:0006"},
        Case{"activity log, size limit", "Activity.001", "prlimit --fsize=4080", "0002:0006"}}) {
    TempHome home;
    SmallDisk disk(home.path());
    if (!disk.mounted()) GTEST_SKIP() << "no tmpfs mount here";
    home.build(parse_description(kLiveHost));
    if (std::string(c.log) == "Error.log") {
      home.remove("NodeInfo.dat");
    }
    const std::string before = std::string(4078, '-') + "\r\n";  // 4,080 bytes: one page, nearly
    home.write(c.log, before);
    if (*c.limit == 0) {
      ASSERT_TRUE(disk.fill());
    }
    ProgramResult run = run_wrapped(home, RUSKELBY_PATH, "true", c.limit);
    EXPECT_EQ(run.status, 3) << c.name << run.output << run.errors;
    EXPECT_TRUE(has(run.output, "Disk full in module RUSKELBY at address " + c.location))
        << c.name << run.output;
    // The line names the log, whether the system refused the write or took
    // a part of it and said nothing.
    EXPECT_TRUE(has(run.errors, "Disk full: " + home.path() + "/" + c.log + ": "))
        << c.name << run.errors;
    EXPECT_TRUE(has(run.errors, "(writing; " + c.location + ")")) << c.name << run.errors;
    EXPECT_EQ(home.read(c.log), before) << c.name;
  }
}

// 6: the caller's record lies partly past the end of the user file, and the
// status field's length byte is the last byte of the file's page: the
// length byte fits, its letters do not. Record length 870 + 2,966 = 3,836;
// the length byte of record 1 at 1-based byte 3,836 + 260 = 4,096.
TEST(FullDisk, LeavesNoLengthByteWithoutItsLetters) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root, to mount a small tmpfs";
  TempHome home;
  SmallDisk disk(home.path());
  if (!disk.mounted()) GTEST_SKIP() << "no tmpfs mount here";
  home.build(parse_description("conferences 2966\nuser Dot|AM|\nnode 1|Dot|Leeds\n"));
  ASSERT_EQ(truncate((home.path() + "/Data/AllUsers.dat").c_str(), 3900), 0);
  const std::string users = home.read("Data/AllUsers.dat");
  ASSERT_EQ(users.substr(3836 + 4, 4), std::string("\x03") + "Dot");
  ASSERT_TRUE(disk.fill());
  ProgramResult run = shared_ruskelby(home, {"1"});
  EXPECT_EQ(run.status, 3) << run.output << run.errors;
  EXPECT_TRUE(has(run.output, "Disk full in module RUSKELBY at address 0004:0006")) << run.output;
  EXPECT_EQ(home.read("Data/AllUsers.dat"), users);
}

// 8: a tree DOS wrote may hold a second spelling beside the batch file.
TEST_F(SharedHome, NoOtherSpellingOfTheBatchFileIsLeft) {
  for (const char* time : {"1993-02-24 09:15:00", "1993-02-24 15:15:00"}) {
    home.write("PreScan.bat", "old\r\n");
    home.write("PRESCAN.BAT", "older\r\n");
    home.write("prescan.bat", "oldest\r\n");
    bool asked = std::string(time).find("09:") != std::string::npos;
    if (!asked)
      home.write("Data/AllUsers.dat",
                 user_file(parse_description("conferences 10\nuser Ann|NO|\n")));
    ProgramResult run = shared_tarvendo(home, {"1"}, time);
    EXPECT_EQ(run.status, 0) << time << run.output << run.errors;
    EXPECT_EQ(home.exists("PreScan.bat"), asked) << time;
    EXPECT_FALSE(home.exists("PRESCAN.BAT")) << time;
    EXPECT_FALSE(home.exists("prescan.bat")) << time;
    if (asked) {
      EXPECT_EQ(home.read("PreScan.bat"), kLiveBatch);
    }
  }
}

// 9: host files are opened as they are (never O_CREAT), read-only where the
// run only reads them.
TEST_F(SharedHome, HostFilesAreOpenedNeverCreatedAndReadOnlyWhereOnlyRead) {
  struct Case {
    std::string program;
    std::vector<std::pair<std::string, std::string>> opened;  // name, the access wanted
  };
  for (const Case& c :
       {Case{TARVENDO_PATH, {{"ConfDesc.dat", "O_RDONLY"}, {"AllUsers.dat", "O_RDONLY"}}},
        Case{RUSKELBY_PATH,
             {{"NodeInfo.dat", "O_RDONLY"},
              {"ConfDesc.dat", "O_RDONLY"},
              {"AllUsers.dat", "O_RDWR"}}}}) {
    ProgramResult run = run_wrapped(home, c.program, "cd " + shell_word(home.path()),
                                    "strace -f -o trace -e trace=open,openat");
    EXPECT_EQ(run.status, 0) << run.output << run.errors;
    std::string trace = home.read("trace");
    for (const auto& [name, access] : c.opened) {
      std::size_t line = trace.find(name + "\", ");
      ASSERT_NE(line, std::string::npos) << name << trace;
      std::string call = trace.substr(line, trace.find('\n', line) - line);
      EXPECT_TRUE(has(call, access)) << call;
      EXPECT_FALSE(has(call, "O_CREAT")) << call;
    }
  }
}

// 10: the new batch file keeps the old one's mode and group, whatever the
// umask; one that the run may not write stops it before it is replaced.
TEST_F(SharedHome, TheNewBatchFileKeepsTheOldOnesModeAndGroup) {
  for (const char* umask : {"022", "077"}) {
    home.write("PreScan.bat", "old\r\n");
    ASSERT_EQ(chown(at("PreScan.bat").c_str(), 0, 1), 0);
    ASSERT_EQ(chmod(at("PreScan.bat").c_str(), 0640), 0);
    ProgramResult run = run_wrapped(home, TARVENDO_PATH, std::string("umask ") + umask, "");
    EXPECT_EQ(run.status, 0) << umask << run.output << run.errors;
    struct stat batch = status_of(at("PreScan.bat"));
    EXPECT_EQ(batch.st_mode & 07777, 0640u) << umask;
    EXPECT_EQ(batch.st_gid, 1u) << umask;
  }
  // Never writable by all, and another user's file lends nothing.
  for (uid_t owner : {uid_t{0}, kNobody}) {
    home.write("PreScan.bat", "old\r\n");
    ASSERT_EQ(chown(at("PreScan.bat").c_str(), owner, 0), 0);
    ASSERT_EQ(chmod(at("PreScan.bat").c_str(), 0666), 0);
    ProgramResult run = run_wrapped(home, TARVENDO_PATH, "umask 022", "");
    EXPECT_EQ(run.status, 0) << run.output << run.errors;
    EXPECT_EQ(status_of(at("PreScan.bat")).st_mode & 07777, owner == 0 ? 0664u : 0644u) << owner;
  }
}

TEST_F(SharedHome, ABatchFileTheRunMayNotWriteStopsItAndStays) {
  home.write("PreScan.bat", "old\r\n");
  ASSERT_EQ(chown(at("PreScan.bat").c_str(), kNobody, 0), 0);
  ASSERT_EQ(chmod(at("PreScan.bat").c_str(), 0444), 0);
  ProgramResult run = run_wrapped(home, programs.of(TARVENDO_PATH), "true", kAsNobody);
  EXPECT_EQ(run.status, 3) << run.output << run.errors;
  EXPECT_TRUE(has(run.output, "Path/File access error in module TARVENDO at address 0007:0003"))
      << run.output;
  EXPECT_EQ(home.read("PreScan.bat"), "old\r\n");
  EXPECT_FALSE(home.exists("PreScan.new"));
}

// 11: the host puts a new user file in place (a rename) while Ruskelby has
// the old one open and waits for the caller's record, which another node's
// run holds: the status it writes goes into the old file.
TEST_F(SharedHome, RuskelbyReportsNoChangeTheFileAtTheNameDoesNotHold) {
  const std::string users = home.read("Data/AllUsers.dat");
  // Dot, the caller on node 1, is the fourth user: his @STATE@ field's
  // length byte is at 4 * 880 + 259 in records of 880 bytes.
  constexpr off_t kCallersState = 4 * 880 + 259;
  ASSERT_EQ(users.substr(kCallersState, 3), "\x02PM");
  // Not handed on to the run, which would keep the hold with it.
  int other_node = open(at("Data/AllUsers.dat").c_str(), O_RDWR | O_CLOEXEC);
  ASSERT_GE(other_node, 0);
  struct flock record {};
  record.l_type = F_WRLCK;
  record.l_whence = SEEK_SET;
  record.l_start = kCallersState;
  record.l_len = 1;
  ASSERT_EQ(fcntl(other_node, F_OFD_SETLK, &record), 0);
  std::string command = "exec /usr/bin/env" + kNoLeakCheck + fixed_clock_words() + " " +
                        RUSKELBY_PATH + " 1 >" + shell_word(at("out")) + " 2>&1";
  pid_t run = fork();
  if (run == 0) {
    setenv("WCNODEID", "1", 1);
    setenv("HOMEPATH", home.homepath().c_str(), 1);
    execl("/bin/bash", "bash", "-c", command.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  // Once Ruskelby itself (not the shell before it) has the user file open,
  // the host's new copy goes in by a rename; then the record is let go.
  namespace fs = std::filesystem;
  const fs::path process = "/proc/" + std::to_string(run);
  const fs::path ruskelby = fs::canonical(RUSKELBY_PATH);
  bool open_now = false;
  for (int i = 0; i < 1000 && !open_now; ++i) {
    std::error_code error;
    if (fs::read_symlink(process / "exe", error) == ruskelby) {
      for (const auto& fd : fs::directory_iterator(process / "fd", error))
        if (fs::read_symlink(fd.path(), error) == at("Data/AllUsers.dat")) open_now = true;
    }
    if (!open_now) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  if (open_now) {
    home.write("Data/AllUsers.new", users);
    EXPECT_EQ(rename(at("Data/AllUsers.new").c_str(), at("Data/AllUsers.dat").c_str()), 0);
  }
  close(other_node);
  int status = 0;
  waitpid(run, &status, 0);
  ASSERT_TRUE(open_now);
  std::string output = home.read("out");
  EXPECT_EQ(WEXITSTATUS(status), 3) << output;
  EXPECT_TRUE(has(output, "Path/File access error in module RUSKELBY at address 0004:0009"))
      << output;
  EXPECT_FALSE(has(output, "Disabled")) << output;
  EXPECT_EQ(home.read("Data/AllUsers.dat"), users);
  EXPECT_FALSE(home.exists("Activity.001"));
}

// 12: a stop after the batch file is whole leaves none for cron to run.
TEST_F(SharedHome, AStopAtTheActivityLogLeavesNoBatchFile) {
  home.make_directory("Activity.001");
  ProgramResult run = shared_tarvendo(home, {"1"});
  EXPECT_EQ(run.status, 3) << run.output << run.errors;
  EXPECT_TRUE(has(run.output, "Path/File access error in module TARVENDO at address 0002:0003"))
      << run.output;
  EXPECT_FALSE(home.exists("PreScan.bat"));
  EXPECT_FALSE(home.exists("PreScan.new"));
}

// 13: a call that a signal interrupts is made again; each of these calls
// interrupted once on the home's files still gives the whole run.
TEST_F(SharedHome, CallsInterruptedBySignalsAreMadeAgain) {
  for (const char* calls : {"openat", "%stat", "fcntl", "rename,renameat,renameat2",
                            "unlink,unlinkat", "flock", "ftruncate"}) {
    home.write("PreScan.bat", "old\r\n");
    home.remove("Activity.001");
    std::string paths;
    for (const char* name :
         {"PreScan.new", "PreScan.bat", "Activity.001", "ConfDesc.dat", "Data/AllUsers.dat"})
      paths += " -P " + shell_word(at(name));
    ProgramResult run = run_wrapped(home, TARVENDO_PATH, "true",
                                    "strace -f -o /dev/null" + paths + " -e trace=" + calls +
                                        " -e inject=" + calls + ":error=EINTR:when=1");
    EXPECT_EQ(run.status, 0) << calls << run.output << run.errors;
    EXPECT_EQ(home.read("PreScan.bat"), kLiveBatch) << calls;
    EXPECT_EQ(home.read("Activity.001"), kRunRecord) << calls;
  }
}

// A move into place that the system refuses takes the run's activity line
// back: neither a batch nor a line that claims one, the older entries kept.
TEST_F(SharedHome, AFailedMoveIntoPlaceLeavesNeitherABatchNorALine) {
  for (const char* before : {"", "      * PRESCAN Status Changed to `NO'\r\n"}) {
    home.write("PreScan.bat", "old\r\n");
    home.remove("Activity.001");
    if (*before) home.write("Activity.001", before);
    std::string calls = "rename,renameat,renameat2";
    ProgramResult run = run_wrapped(
        home, TARVENDO_PATH, "true",
        // The move into place is the run's one rename; it names
        // PreScan.new relative to the home's folder, which -P
        // cannot match.
        "strace -f -o /dev/null -e trace=" + calls + " -e inject=" + calls + ":error=EACCES");
    EXPECT_EQ(run.status, 3) << run.output << run.errors;
    EXPECT_TRUE(has(run.output, "Path/File access error in module TARVENDO at address 0007:0007"))
        << run.output;
    EXPECT_FALSE(home.exists("PreScan.bat"));
    EXPECT_FALSE(home.exists("PreScan.new"));
    if (*before)
      EXPECT_EQ(home.read("Activity.001"), before);
    else
      EXPECT_FALSE(home.exists("Activity.001"));
  }
}

// The stop and continue handlers restart the calls they cut short.
TEST_F(SharedHome, StopAndContinueHandlersRestartCalls) {
  ProgramResult run = run_wrapped(home, TARVENDO_PATH, "cd " + shell_word(home.path()),
                                  "strace -o trace -e trace=rt_sigaction");
  EXPECT_EQ(run.status, 0) << run.output << run.errors;
  std::string trace = home.read("trace");
  for (const char* signal : {"SIGTSTP", "SIGCONT"}) {
    std::size_t line = trace.find(std::string("rt_sigaction(") + signal + ", {sa_handler=0x");
    ASSERT_NE(line, std::string::npos) << signal << trace;
    EXPECT_TRUE(has(trace.substr(line, trace.find('\n', line) - line), "SA_RESTART")) << signal;
  }
}

// The batch file made a moment ago is not left behind empty when the calls
// that follow its creation fail.
TEST_F(SharedHome, AFailureAfterTheBatchFileIsMadeLeavesNoneBehind) {
  for (const char* calls : {"flock", "%fstat", "ftruncate"}) {
    home.remove("PreScan.new");
    run_wrapped(home, TARVENDO_PATH, "true",
                "strace -f -o /dev/null -P " + shell_word(at("PreScan.new")) +
                    " -e trace=" + calls + " -e inject=" + calls + ":error=EIO");
    EXPECT_FALSE(home.exists("PreScan.new")) << calls;
  }
}

// A failed F_GETFL must not turn into flags that make the write-back an
// append at the end of the user file.
TEST_F(SharedHome, AFailedFlagsQueryStopsTheOpening) {
  const std::string users = home.read("Data/AllUsers.dat");
  ProgramResult run =
      run_wrapped(home, RUSKELBY_PATH, "true",
                  "strace -f -o /dev/null -P " + shell_word(at("Data/AllUsers.dat")) +
                      " -e trace=fcntl -e inject=fcntl:error=EIO:when=1");
  EXPECT_EQ(run.status, 3) << run.output << run.errors;
  EXPECT_TRUE(has(run.output, "in module RUSKELBY at address 0004:0003")) << run.output;
  EXPECT_EQ(home.read("Data/AllUsers.dat"), users);
}

// The screen copy is where a fatal report would be: its loss is said.
TEST_F(SharedHome, AScreenCopyThatCannotBeWrittenIsReported) {
  ProgramResult run = run_wrapped(home, TARVENDO_PATH, "true", "", "1 >/dev/full");
  EXPECT_EQ(run.status, 0);
  EXPECT_TRUE(has(run.errors,
                  "tarvendo: the screen copy could not be written to standard output: Disk full"))
      << run.errors;
}

// The opening rule by itself, through the platform, run as root and as the
// other user: whose link is followed, how many links, what kind of file.
FsError opened_by(uid_t user, const std::string& path, OpenAccess access, Opening opening) {
  pid_t child = fork();
  if (child == 0) {
    if (user != 0 && (setresgid(65534, 65534, 65534) != 0 || setresuid(user, user, user) != 0))
      _exit(100);
    HostPlatform host;
    std::unique_ptr<FileHandle> file;
    _exit(static_cast<int>(host.platform().files->open(
        path, access, access == OpenAccess::ReadOnly ? Opening::Existing : opening, &file)));
  }
  int status = 0;
  waitpid(child, &status, 0);
  return static_cast<FsError>(WEXITSTATUS(status));
}

TEST_F(SharedHome, TheOpeningRule) {
  home.write("plain", "x");
  ASSERT_EQ(chmod(at("plain").c_str(), 0666), 0);
  home.write("linked", "x");
  ASSERT_EQ(chmod(at("linked").c_str(), 0666), 0);
  ASSERT_EQ(link(at("linked").c_str(), at("second").c_str()), 0);
  home.write("theirs", "x");
  ASSERT_EQ(chmod(at("theirs").c_str(), 0666), 0);
  ASSERT_EQ(chown(at("theirs").c_str(), kNobody, kNobody), 0);
  ASSERT_EQ(mkfifo(at("fifo").c_str(), 0666), 0);
  ASSERT_EQ(mknod(at("device").c_str(), S_IFCHR | 0666, makedev(1, 3)), 0);
  for (auto [name, owner] : {std::pair{"root.link", uid_t{0}}, std::pair{"nobody.link", kNobody},
                             std::pair{"daemon.link", uid_t{1}}}) {
    ASSERT_EQ(symlink(at("plain").c_str(), at(name).c_str()), 0);
    ASSERT_EQ(lchown(at(name).c_str(), owner, owner), 0);
  }
  struct Case {
    const char* name;
    uid_t user;
    OpenAccess access;
    Opening opening;
    FsError sticky;       // in a home of mode 01777
    FsError open_to_all;  // in a home of mode 0777: no link is followed
  };
  const OpenAccess kRw = OpenAccess::ReadWrite;
  const OpenAccess kRead = OpenAccess::ReadOnly;
  const FsError kNone = FsError::None;
  const FsError kDenied = FsError::AccessDenied;
  for (const Case& c : {
           Case{"plain", 0, kRw, Opening::Log, kNone, kNone},
           Case{"root.link", 0, kRw, Opening::Log, kNone, kDenied},
           Case{"nobody.link", 0, kRw, Opening::Log, kDenied, kDenied},
           Case{"nobody.link", 0, kRw, Opening::Existing, kDenied, kDenied},
           Case{"nobody.link", 0, kRead, Opening::Existing, kDenied, kDenied},
           Case{"root.link", 0, kRead, Opening::Existing, kNone, kDenied},
           Case{"nobody.link", kNobody, kRw, Opening::Log, kNone, kDenied},
           Case{"root.link", kNobody, kRw, Opening::Log, kNone, kDenied},
           Case{"daemon.link", kNobody, kRw, Opening::Log, kDenied, kDenied},
           Case{"second", 0, kRw, Opening::Log, kDenied, kDenied},
           Case{"theirs", 0, kRw, Opening::Log, kNone, kDenied},
           Case{"theirs", kNobody, kRw, Opening::Log, kNone, kNone},
           Case{"theirs", 0, kRead, Opening::Existing, kNone, kNone},
           Case{"second", 0, kRw, Opening::Existing, kDenied, kDenied},
           Case{"second", 0, kRead, Opening::Existing, kNone, kNone},
           Case{"fifo", 0, kRw, Opening::Log, FsError::DeviceError, FsError::DeviceError},
           Case{"fifo", 0, kRead, Opening::Existing, FsError::DeviceError, FsError::DeviceError},
           Case{"device", 0, kRw, Opening::Log, FsError::DeviceError, FsError::DeviceError},
           Case{"device", 0, kRw, Opening::Existing, FsError::DeviceError, FsError::DeviceError},
           Case{"absent", 0, kRw, Opening::Existing, FsError::FileNotFound, FsError::FileNotFound},
       }) {
    for (mode_t mode : {01777, 0777}) {
      ASSERT_EQ(chmod(home.path().c_str(), mode), 0);
      EXPECT_EQ(opened_by(c.user, at(c.name), c.access, c.opening),
                mode == 0777 ? c.open_to_all : c.sticky)
          << c.name << " as " << c.user << " for " << static_cast<int>(c.opening) << " in "
          << std::oct << mode;
    }
  }
  EXPECT_FALSE(home.exists("absent"));
}

}  // namespace
}  // namespace bbs::testing
