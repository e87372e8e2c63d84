// The built programs as a node on a network share sees them, the share
// modelled by strace: the user file read in a few large calls, redirected
// output in large writes (and on a terminal one write per line), the
// write-back in one write, and the endings that must still hold when every
// file call is slow: a signal in the middle of a scan, a user file cut short
// underneath it.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "e2e.h"

namespace bbs::testing {
namespace {

constexpr int kUsers = 2000;

HostDescription many_users() {
  HostDescription host;
  for (int i = 1; i <= kUsers; ++i) host.users.push_back({"User " + std::to_string(i), "NO", "NO"});
  host.users[0].state = "AM";
  host.users[kUsers - 1].state = "AM";
  host.nodes.push_back({1, "User " + std::to_string(kUsers), "Here"});
  return host;
}

std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// The lines of a strace log that record a call named `call` on the file
// descriptor whose path (strace -y) ends in `path_end`, or on descriptor 1
// when `path_end` is "1".
int calls_in(const std::string& log, const std::string& call, const std::string& path_end) {
  std::istringstream lines(log);
  std::string line;
  int count = 0;
  while (std::getline(lines, line)) {
    std::size_t at = line.find(call + "(");
    if (at == std::string::npos) continue;
    std::string rest = line.substr(at + call.size() + 1);
    if (path_end == "1" ? rest.rfind("1<", 0) == 0 || rest.rfind("1,", 0) == 0
                        : rest.find(path_end + ">") != std::string::npos)
      ++count;
  }
  return count;
}

class OnAShare : public ::testing::Test {
 protected:
  void SetUp() override { home.build(many_users()); }

  // Runs the shell script with the program's path in $PROGRAM, the home in
  // $HOME_DIR and the run's environment (node 1, the fixed clock).
  ProgramResult shell(const std::string& program, const std::string& script) {
    std::vector<std::string> environment = fixed_clock_variables("1993-02-24 09:15:00");
    environment.push_back("TZ=UTC");
    environment.push_back("WCNODEID=1");
    environment.push_back("HOMEPATH=" + home.homepath());
    environment.push_back("HOME_DIR=" + home.path());
    environment.push_back("PROGRAM=" + program);
    environment.push_back("PATH=/usr/bin:/bin");
    // The sanitizers' leak check cannot run under a tracer.
    environment.push_back("ASAN_OPTIONS=detect_leaks=0");
    ProcessOptions options;
    options.merge_error_output = true;
    return run_process({"/bin/sh", "-c", script}, environment, options);
  }

  std::string trace() const { return read_file(home.path() + "/trace"); }
  std::string output() const { return read_file(home.path() + "/out"); }

  TempHome home;
};

TEST_F(OnAShare, TarvendoReadsTheUserFileInBlocksAndWritesItsOutputInLargePieces) {
  ProgramResult run = shell(TARVENDO_PATH,
                            "strace -f -y -o \"$HOME_DIR/trace\" -e trace=read,pread64,write "
                            "\"$PROGRAM\" 1 >\"$HOME_DIR/out\"");
  ASSERT_EQ(run.status, 0) << run.output;
  std::string out = output();
  EXPECT_EQ(out.rfind(tarvendo_banner(), 0), 0u);
  EXPECT_NE(out.find(progress("User 1999")), std::string::npos);
  EXPECT_NE(out.find(closing(2, "AM")), std::string::npos);
  std::string log = trace();
  int reads = calls_in(log, "pread64", "AllUsers.dat") + calls_in(log, "read", "AllUsers.dat");
  EXPECT_GE(reads, 1);
  EXPECT_LE(reads, kUsers / 50) << "more than 0.02 read calls per record";
  // The output of 2,000 progress lines is some 70 KiB: two or three pieces,
  // not a write per line.
  EXPECT_LE(calls_in(log, "write", "1"), static_cast<int>(out.size() / 65536) + 2);
}

TEST_F(OnAShare, RuskelbyReadsInBlocksAndWritesTheStatusBackInOneWrite) {
  ProgramResult run = shell(RUSKELBY_PATH,
                            "strace -f -y -o \"$HOME_DIR/trace\" -e trace=read,pread64,pwrite64 "
                            "\"$PROGRAM\" 1 >\"$HOME_DIR/out\"");
  ASSERT_EQ(run.status, 0) << run.output;
  EXPECT_NE(output().find("Afternoon PreScanned Packets Enabled"), std::string::npos);
  std::string log = trace();
  int reads = calls_in(log, "pread64", "AllUsers.dat") + calls_in(log, "read", "AllUsers.dat");
  EXPECT_LE(reads, kUsers / 50) << "more than 0.02 read calls per record";
  EXPECT_EQ(calls_in(log, "pread64", "NodeInfo.dat"), 1);
  EXPECT_EQ(calls_in(log, "pwrite64", "AllUsers.dat"), 1);
  EXPECT_NE(log.find("AllUsers.dat>, \"\\2PM\", 3, " + std::to_string(kUsers * 880 + 259) + ")"),
            std::string::npos);
}

// The lines of a strace log (-y) that name the file, as a path or as the
// path of a descriptor.
int lines_naming(const std::string& log, const std::string& name) {
  std::istringstream lines(log);
  std::string line;
  int count = 0;
  while (std::getline(lines, line))
    if (line.find("/" + name + "\"") != std::string::npos ||
        line.find("/" + name + ">") != std::string::npos)
      ++count;
  return count;
}

// On a share each look at a name is a round trip: a run looks at each file
// of the home as often as its steps need, not once more for each layer that
// resolves the name. The second run of each program, with the batch file and
// the activity log of the first in place, is the one traced.
TEST_F(OnAShare, EachFileOfTheHomeIsLookedAtOnlyAsOftenAsTheRunsStepsNeed) {
  struct Budget {
    std::string name;
    int looks;  // the stat family and openat, on the name or its descriptor
  };
  struct Case {
    std::string program;
    std::string argument;
    std::vector<Budget> budgets;
    int listings;  // of the home's folder
  } cases[] = {
      // a look, the opening and the opened file's look; the log's own
      // look before its checked opening; the old batch file's look before
      // it lends its mode and before its removal, and the new name's at the
      // move; the new file's look before its making, and two at the move.
      {TARVENDO_PATH,
       "1",
       {{"ConfDesc.dat", 3},
        {"AllUsers.dat", 3},
        {"Activity.001", 4},
        {"PreScan.bat", 3},
        {"PreScan.new", 4}},
       3},
      // the user file checked again before the status is written back
      {RUSKELBY_PATH,
       "1",
       {{"NodeInfo.dat", 3}, {"ConfDesc.dat", 3}, {"AllUsers.dat", 7}, {"Activity.001", 4}},
       0},
  };
  for (const Case& c : cases) {
    ProgramResult run =
        shell(c.program, "\"$PROGRAM\" " + c.argument +
                             " >/dev/null && strace -f -y -o \"$HOME_DIR/trace\" "
                             "-e trace=stat,lstat,newfstatat,statx,fstat,open,openat "
                             "\"$PROGRAM\" " +
                             c.argument + " >\"$HOME_DIR/out\"");
    ASSERT_EQ(run.status, 0) << c.program << "\n" << run.output;
    std::string log = trace();
    for (const Budget& b : c.budgets)
      EXPECT_LE(lines_naming(log, b.name), b.looks) << c.program << ": " << b.name << "\n" << log;
    int listings = 0;
    for (std::size_t at = log.find("O_DIRECTORY"); at != std::string::npos;
         at = log.find("O_DIRECTORY", at + 1))
      ++listings;
    EXPECT_LE(listings, c.listings) << c.program << "\n" << log;
  }
}

TEST_F(OnAShare, OnATerminalEachProgressLineIsAWriteOfItsOwn) {
  // script gives the program a terminal of its own.
  ProgramResult run = shell(TARVENDO_PATH,
                            "script -qec 'strace -o \"$HOME_DIR/trace\" -e trace=write "
                            "\"$PROGRAM\" 1' /dev/null >/dev/null </dev/null");
  ASSERT_EQ(run.status, 0) << run.output;
  EXPECT_GE(calls_in(trace(), "write", "1"), kUsers);
}

// With both streams in one file, the operator's line of a stop comes after
// the screen lines gathered before it.
TEST_F(OnAShare, TheOperatorsLineFollowsTheGatheredScreenLines) {
  home.remove("ConfDesc.dat");
  ProgramResult run = shell(TARVENDO_PATH, "\"$PROGRAM\" 1 >\"$HOME_DIR/out\" 2>&1");
  ASSERT_EQ(run.status, 1) << run.output;
  std::string out = output();
  std::size_t alert_at = out.find(alert("*** CONFDESC.DAT Not Found! ***"));
  std::size_t operator_at = out.find("tarvendo: ");
  ASSERT_NE(alert_at, std::string::npos) << out;
  ASSERT_NE(operator_at, std::string::npos) << out;
  EXPECT_EQ(out.rfind(tarvendo_banner(), 0), 0u) << out;
  EXPECT_LT(alert_at, operator_at) << out;
}

// Every read of the user file takes 300 ms. Once three have been made, the
// run is ended by a signal: what it had written so far is in the file.
TEST_F(OnAShare, ASignalInTheMiddleOfAScanWritesOutWhatHasGathered) {
  ProgramResult run = shell(
      TARVENDO_PATH,
      "cd \"$HOME_DIR\"; "
      "strace -f -y -o trace -e trace=pread64 -e inject=pread64:delay_enter=300000 "
      "sh -c 'echo $$ >pid; exec \"$PROGRAM\" 1' >out & "
      "for i in $(seq 300); do "
      "  [ \"$(grep -c 'AllUsers.dat>' trace 2>/dev/null)\" -ge 3 ] && break; sleep 0.1; done; "
      "kill -TERM \"$(cat pid)\"; wait $!; echo \"status $?\"");
  EXPECT_NE(run.output.find("status 143"), std::string::npos) << run.output;
  std::string out = output();
  EXPECT_EQ(out.rfind(tarvendo_banner() + progress("User 1"), 0), 0u) << out.substr(0, 200);
  EXPECT_NE(out.find(progress("User 148")), std::string::npos);
  EXPECT_EQ(out.find(closing(2, "AM")), std::string::npos);
}

// The host BBS cuts the user file to 1,000 bytes after the scan's second
// read: the records past it read as empty and the run ends normally.
TEST_F(OnAShare, AUserFileCutShortDuringTheScanEndsTheRunNormally) {
  ProgramResult run = shell(
      TARVENDO_PATH,
      "cd \"$HOME_DIR\"; "
      "strace -f -y -o trace -e trace=pread64 -e inject=pread64:delay_enter=300000 "
      "\"$PROGRAM\" 1 >out & "
      "for i in $(seq 300); do "
      "  [ \"$(grep -c 'AllUsers.dat>' trace 2>/dev/null)\" -ge 2 ] && break; sleep 0.1; done; "
      "truncate -s 1000 Data/AllUsers.dat; wait $!; echo \"status $?\"");
  EXPECT_NE(run.output.find("status 0"), std::string::npos) << run.output;
  std::string out = output();
  EXPECT_NE(out.find(request("AM", "User 1")), std::string::npos);
  EXPECT_EQ(out.find(request("AM", "User 2000")), std::string::npos);
  EXPECT_NE(out.find(closing(1, "AM")), std::string::npos) << out.substr(out.size() - 200);
}

}  // namespace
}  // namespace bbs::testing
