// The built programs where another local user (nobody) reshapes the way to
// the home's files: a folder on the way swapped for a link, a host file
// linked to a secret, a second name of the user file, the administrator's
// own link at the user file, and logs the system keeps for appends only.
// The home has mode 0777 and is not sticky; a home kept by a group of node
// users, sticky, works as a plain one. Needs root; skips without it.
#include <fcntl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

#include "another_user.h"
#include "e2e.h"

namespace bbs::testing {
namespace {

std::string shell_word(const std::string& text) {
  std::string out = "'";
  for (char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

// A shell command run by the other user.
bool as_nobody(const std::string& command) {
  return std::system(
             ("setpriv --reuid=nobody --regid=nogroup --clear-groups sh -c " + shell_word(command))
                 .c_str()) == 0;
}

bool has(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

// The user file with Dot's status (record 4) set to the text given.
std::string with_status(std::string users, const std::string& status) {
  std::vector<std::uint64_t> at = field_offsets(4, user_record_length(1500), kStateAt, 3);
  std::string field = std::string(1, static_cast<char>(status.size())) + status;
  for (std::size_t i = 0; i < at.size(); ++i) users[at[i]] = field[i];
  return users;
}

class HomeWalk : public ::testing::Test {
 protected:
  void SetUp() override {
    if (geteuid() != 0) GTEST_SKIP() << "needs root, to plant files as another user";
    home.build(parse_description(kLiveHost));
    ASSERT_EQ(chmod(home.path().c_str(), 0777), 0);
    other.build(parse_description(kLiveHost));
    users = home.read("Data/AllUsers.dat");
  }
  std::string at(const std::string& name) const { return home.path() + "/" + name; }

  TempHome home;
  TempHome other;  // another BBS, or any place outside the home
  std::string users;
};

// A folder on the way, Data, swapped for a link to another BBS's Data: the
// other user's own link, and root's link that he moved there.
TEST_F(HomeWalk, AFolderSwappedForALinkLeadsNowhere) {
  const std::string theirs = other.read("Data/AllUsers.dat");
  for (bool roots : {false, true}) {
    SCOPED_TRACE(roots ? "root's link moved" : "the other user's link");
    home.build(parse_description(kLiveHost));
    std::string link = shell_word(other.path() + "/Data");
    if (roots) {
      ASSERT_EQ(symlink((other.path() + "/Data").c_str(), at("Error.log").c_str()), 0);
      ASSERT_TRUE(
          as_nobody("cd " + shell_word(home.path()) + " && mv Data Data.old && mv Error.log Data"));
    } else {
      ASSERT_TRUE(as_nobody("cd " + shell_word(home.path()) + " && mv Data Data.old && ln -s " +
                            link + " Data"));
    }
    for (bool writes : {true, false}) {
      ProgramResult run = writes ? shared_ruskelby(home, {"1"}) : shared_tarvendo(home, {"1"});
      EXPECT_EQ(run.status, 3) << run.output << run.errors;
      EXPECT_TRUE(has(run.output, "Path/File access error")) << run.output;
      EXPECT_TRUE(has(run.errors, "Data/AllUsers.dat: a link ")) << run.errors;
      EXPECT_FALSE(home.exists("PreScan.bat"));
    }
    EXPECT_EQ(other.read("Data/AllUsers.dat"), theirs);
    ASSERT_EQ(std::system(
                  ("rm -rf " + shell_word(at("Data")) + " " + shell_word(at("Data.old"))).c_str()),
              0);
  }
}

// A host file linked by the other user to a file only root may read: its
// bytes reach neither the screen nor a log.
TEST_F(HomeWalk, AHostFileIsNotReadThroughAnotherUsersLink) {
  const std::string secret = "TOP-SECRET-BYTES";
  other.write("secret", std::string(2000, 'S') + secret + std::string(8000, 'S'));
  ASSERT_EQ(chmod((other.path() + "/secret").c_str(), 0600), 0);
  ASSERT_EQ(chmod(at("Data").c_str(), 0777), 0);
  struct Case {
    const char* name;
    bool ruskelby;
  };
  for (const Case& c :
       {Case{"Data/AllUsers.dat", false}, Case{"NodeInfo.dat", true}, Case{"ConfDesc.dat", true}}) {
    SCOPED_TRACE(c.name);
    home.build(parse_description(kLiveHost));
    ASSERT_TRUE(as_nobody("rm -f " + shell_word(at(c.name)) + " && ln -s " +
                          shell_word(other.path() + "/secret") + " " + shell_word(at(c.name))));
    ProgramResult run = c.ruskelby ? shared_ruskelby(home, {"1"}) : shared_tarvendo(home, {"1"});
    EXPECT_EQ(run.status, 3) << run.output << run.errors;
    EXPECT_TRUE(has(run.errors, "a link of another user stands at the name")) << run.errors;
    EXPECT_FALSE(has(run.output + run.errors, "SSSS")) << run.output;
    EXPECT_FALSE(home.exists("PreScan.bat"));
  }
}

// The user file is written only as a file of this home: one name, the
// home's device, an owner the run trusts.
TEST_F(HomeWalk, TheUserFileIsWrittenOnlyAsAFileOfThisHome) {
  struct Case {
    const char* name;
    const char* reason;
  };
  for (const Case& c : {Case{"a second name", "the file has a second name (a hard link)"},
                        Case{"another user's", "the file belongs to another user"}}) {
    SCOPED_TRACE(c.name);
    home.remove("Data/AllUsers.dat");
    home.build(parse_description(kLiveHost));
    other.write("Data/AllUsers.dat", users);
    if (std::string(c.reason).find("second") != std::string::npos) {
      // Planted by root: the kernel refuses the other user a hard link to a
      // file that is not his.
      home.remove("Data/AllUsers.dat");
      ASSERT_EQ(
          link((other.path() + "/Data/AllUsers.dat").c_str(), at("Data/AllUsers.dat").c_str()), 0);
    } else {
      ASSERT_EQ(chown(at("Data/AllUsers.dat").c_str(), 65534, 65534), 0);
    }
    ProgramResult run = shared_ruskelby(home, {"1"});
    EXPECT_EQ(run.status, 3) << run.output << run.errors;
    EXPECT_TRUE(has(run.output, "in module RUSKELBY at address 0004:")) << run.output;
    EXPECT_TRUE(has(run.errors, c.reason)) << run.errors;
    EXPECT_FALSE(has(run.errors, "Bad file descriptor")) << run.errors;
    EXPECT_EQ(home.read("Data/AllUsers.dat"), users);
    EXPECT_EQ(other.read("Data/AllUsers.dat"), users);
  }
}

TEST_F(HomeWalk, TheUserFileOnAnotherDeviceIsNotWritten) {
  if (mount("tmpfs", at("Data").c_str(), "tmpfs", 0, "size=1m,mode=0755") != 0)
    GTEST_SKIP() << "no tmpfs mount here";
  home.write("Data/AllUsers.dat", users);
  ProgramResult run = shared_ruskelby(home, {"1"});
  std::string after = home.read("Data/AllUsers.dat");
  umount2(at("Data").c_str(), MNT_DETACH);
  EXPECT_EQ(run.status, 3) << run.output << run.errors;
  EXPECT_TRUE(has(run.errors, "the file is on another device than the home")) << run.errors;
  EXPECT_EQ(after, users);
}

// The home's owner may own the user file: a home of the BBS's own user.
TEST_F(HomeWalk, TheHomesOwnerMayOwnTheUserFile) {
  ASSERT_EQ(chmod(home.path().c_str(), 0755), 0);
  for (const char* name : {"", "/Data", "/Data/AllUsers.dat"})
    ASSERT_EQ(chown((home.path() + name).c_str(), 65534, 65534), 0);
  ProgramResult run = shared_ruskelby(home, {"1"});
  EXPECT_EQ(run.status, 0) << run.output << run.errors;
  EXPECT_EQ(home.read("Data/AllUsers.dat"), with_status(users, "NO"));
}

// The administrator's own link at the user file, in a Data that only root
// writes: the status moves and the check after the write-back holds.
TEST_F(HomeWalk, TheAdministratorsLinkAtTheUserFileIsFollowedToTheEnd) {
  home.make_directory("Store");
  home.write("Store/AllUsers.dat", users);
  home.remove("Data/AllUsers.dat");
  ASSERT_EQ(symlink("../Store/AllUsers.dat", at("Data/AllUsers.dat").c_str()), 0);
  ProgramResult run = shared_ruskelby(home, {"1"});
  EXPECT_EQ(run.status, 0) << run.output << run.errors;
  EXPECT_EQ(home.read("Store/AllUsers.dat"), with_status(users, "NO"));
  EXPECT_TRUE(home.exists("Activity.001"));
}

// chattr +a: a log the system keeps for appends only.
bool appends_only(const std::string& path) {
  return std::system(("chattr +a " + shell_word(path) + " 2>/dev/null").c_str()) == 0;
}

void writable_again(const std::string& path) {
  std::system(("chattr -a " + shell_word(path) + " 2>/dev/null").c_str());
}

TEST_F(HomeWalk, ALogKeptForAppendsOnlyTakesTheEntry) {
  home.write("Activity.001", "before\r\n");
  if (!appends_only(at("Activity.001"))) GTEST_SKIP() << "no chattr +a here";
  ProgramResult run = shared_tarvendo(home, {"1"});
  std::string log = home.read("Activity.001");
  writable_again(at("Activity.001"));
  EXPECT_EQ(run.status, 0) << run.output << run.errors;
  EXPECT_EQ(log, "before\r\n      * PreScanned TomCat Packets Requested by 1 Callers\r\n");
  EXPECT_EQ(home.read("PreScan.bat"), kLiveBatch);
}

// Its end-of-text mark cannot be written over: the entry is absent and the
// operator is told why.
TEST_F(HomeWalk, AnAppendOnlyLogEndedByAMarkStopsTheRunAndSaysWhy) {
  const std::string before = "before\r\n\x1a";
  home.write("Activity.001", before);
  if (!appends_only(at("Activity.001"))) GTEST_SKIP() << "no chattr +a here";
  ProgramResult run = shared_tarvendo(home, {"1"});
  std::string log = home.read("Activity.001");
  writable_again(at("Activity.001"));
  EXPECT_EQ(run.status, 3) << run.output << run.errors;
  EXPECT_TRUE(has(run.errors, "takes appends only")) << run.errors;
  EXPECT_EQ(log, before);
  EXPECT_FALSE(home.exists("PreScan.bat"));
}

// A log kept for appends only on a full disk, or past the run's limit of
// file size: the take-back of a part of the entry could not be made, so
// none of it is written. The log holds 4,080 bytes, a page nearly.
TEST(AppendOnlyLog, LeavesNoPartOfTheEntryOnAFullDiskOrPastTheSizeLimit) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root, to mount a small tmpfs";
  for (const char* limit : {"", "prlimit --fsize=4100"}) {
    SCOPED_TRACE(*limit ? limit : "full disk");
    TempHome home;
    if (mount("tmpfs", home.path().c_str(), "tmpfs", 0, "size=2m,mode=0777") != 0)
      GTEST_SKIP() << "no tmpfs mount here";
    home.build(parse_description(kLiveHost));
    const std::string before = std::string(4078, '-') + "\r\n";
    home.write("Activity.001", before);
    if (!appends_only(home.path() + "/Activity.001")) {
      umount2(home.path().c_str(), MNT_DETACH);
      GTEST_SKIP() << "no chattr +a on tmpfs";
    }
    if (*limit == 0) {
      int fd = open((home.path() + "/fill").c_str(), O_WRONLY | O_CREAT, 0600);
      std::string block(4096, 'f');
      while (write(fd, block.data(), block.size()) > 0) {
      }
      close(fd);
    }
    ProgramResult run =
        run_redirected(home, RUSKELBY_PATH,
                       std::string("exec ") + limit + " /usr/bin/env" +
                           " ASAN_OPTIONS=detect_leaks=0" + fixed_clock_words() + " \"$0\" 1");
    std::string log = home.read("Activity.001");
    writable_again(home.path() + "/Activity.001");
    umount2(home.path().c_str(), MNT_DETACH);
    EXPECT_EQ(run.status, 3) << run.output << run.errors;
    EXPECT_TRUE(has(run.output, "Disk full in module RUSKELBY at address 0002:0006")) << run.output;
    EXPECT_EQ(log, before);
  }
}

// A PreScan.bat that the run may not write is the one named.
TEST_F(HomeWalk, ABatchFileThatMayNotBeWrittenIsTheOneNamed) {
  if (std::string why = another_user_missing(); !why.empty()) GTEST_SKIP() << why;
  ReachablePrograms programs;
  home.write("PreScan.bat", "old\r\n");
  ASSERT_EQ(chown(at("PreScan.bat").c_str(), 65534, 0), 0);
  ASSERT_EQ(chmod(at("PreScan.bat").c_str(), 0444), 0);
  ProgramResult run =
      run_redirected(home, programs.of(TARVENDO_PATH),
                     "exec setpriv --reuid=nobody --regid=nogroup --clear-groups /usr/bin/env "
                     "ASAN_OPTIONS=detect_leaks=0 BBS_SHARED_HOME=accept" +
                         fixed_clock_words() + " \"$0\" 1");
  EXPECT_EQ(run.status, 3) << run.output << run.errors;
  EXPECT_TRUE(has(run.errors, "/PreScan.bat: Permission denied")) << run.errors;
  EXPECT_FALSE(has(run.errors, "PreScan.new")) << run.errors;
}

// A home kept by a group of node users: the home and Data sticky and
// group-writable, the activity log made by whichever node's user wrote
// first. Tarvendo from root's cron and Ruskelby run by a member of the
// group go as in a home of mode 0755: the same screen, the same files, no
// other line on standard error.
TEST(GroupHome, StickyAndGroupWritableGoesAsAPlainHome) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root, to run a program as another user";
  if (std::string why = another_user_missing(); !why.empty()) GTEST_SKIP() << why;
  ReachablePrograms programs;
  const std::string clock = " /usr/bin/env ASAN_OPTIONS=detect_leaks=0" + fixed_clock_words();
  const std::string member = "exec setpriv --reuid=nobody --regid=nogroup --clear-groups";
  TempHome plain;
  TempHome shared;
  for (TempHome* home : {&plain, &shared}) {
    home->build(parse_description(kLiveHost));
    home->write("Activity.001", "before\r\n");
  }
  const std::string at = shared.path();
  for (const char* name : {"", "/Data", "/Data/AllUsers.dat"})
    ASSERT_EQ(chown((at + name).c_str(), 0, 65534), 0);
  ASSERT_EQ(chmod(at.c_str(), 03775), 0);
  ASSERT_EQ(chmod((at + "/Data").c_str(), 03775), 0);
  ASSERT_EQ(chmod((at + "/Data/AllUsers.dat").c_str(), 0664), 0);
  ASSERT_EQ(chown((at + "/Activity.001").c_str(), 65534, 65534), 0);
  ASSERT_EQ(chmod((at + "/Activity.001").c_str(), 0664), 0);

  for (const std::string& program : {std::string(TARVENDO_PATH), std::string(RUSKELBY_PATH)}) {
    SCOPED_TRACE(program);
    bool cron = program == TARVENDO_PATH;
    ProgramResult wanted =
        run_redirected(plain, programs.of(program), "exec" + clock + " \"$0\" 1");
    ProgramResult run = run_redirected(shared, programs.of(program),
                                       (cron ? "exec" : member) + clock + " \"$0\" 1");
    EXPECT_EQ(wanted.status, 0) << wanted.output << wanted.errors;
    EXPECT_EQ(run.status, 0) << run.output << run.errors;
    EXPECT_EQ(run.errors, wanted.errors);
    EXPECT_EQ(run.output, wanted.output);
  }
  for (const char* name : {"PreScan.bat", "Activity.001", "Data/AllUsers.dat"})
    EXPECT_EQ(shared.read(name), plain.read(name)) << name;
}

}  // namespace
}  // namespace bbs::testing
