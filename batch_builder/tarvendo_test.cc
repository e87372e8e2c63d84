// The half-day tag, and whole runs on a memory file system: the statuses
// that ask, a disk that fills under the batch file, and a requester whose
// record lies across the edge of two blocks of the scan.
#include "tarvendo.h"

#include <gtest/gtest.h>

#include <string>

#include "fakes.h"
#include "host_builder.h"

namespace bbs {
namespace {

using testing::FakeHost;

TEST(HalfDayTag, TheClockTextDecidesWithItsHundredthsRoundedIn) {
  struct Case {
    ClockReading now;
    const char* tag;
  };
  for (const Case& c :
       {Case{{1993, 2, 24, 0, 0, 0, 0}, "AM"}, Case{{1993, 2, 24, 11, 59, 59, 49}, "AM"},
        Case{{1993, 2, 24, 11, 59, 59, 50}, "PM"}, Case{{1993, 2, 24, 12, 0, 0, 0}, "PM"},
        Case{{1993, 2, 24, 23, 59, 59, 50}, "PM"}, Case{{1993, 2, 24, 9, 15, 0, 0}, "AM"}}) {
    EXPECT_EQ(half_day_tag(c.now), c.tag)
        << c.now.hour << ":" << c.now.minute << ":" << c.now.second << "." << c.now.hundredths;
  }
}

// A disk that fills while the batch file is written leaves it as far as it
// got; the run ends with the fatal report and no run record.
TEST(TarvendoRun, ADiskThatFillsLeavesNoBatchFile) {
  FakeHost host;
  testing::HostDescription bbs = testing::parse_description("user Ann|AM|\nuser Bob|AM|\n");
  host.files.put("BBS/ConfDesc.dat", testing::conference_file(bbs));
  host.files.put("BBS/Data/AllUsers.dat", testing::user_file(bbs));
  host.files.put("BBS/PreScan.bat", "old");
  host.files.limit_space("BBS/PreScan.new", 11);
  EXPECT_EQ(host.run(kTarvendoTexts, "1", run_tarvendo), kExitUnforeseenFailure);
  EXPECT_FALSE(host.files.exists("BBS/PreScan.bat"));
  EXPECT_FALSE(host.files.exists("BBS/PreScan.new"));
  EXPECT_NE(host.terminal.written.find("Disk full in module TARVENDO at address 0007:0006"),
            std::string::npos);
  EXPECT_FALSE(host.files.exists("BBS/Activity.001"));
}

// A home that another user may swap files in: the old batch, the logs and
// the user file stay as they were; accepted, the run writes the batch.
TEST(TarvendoRun, AHomeOthersMaySwapFilesInGetsNoBatchUnlessAccepted) {
  for (bool accepted : {false, true}) {
    FakeHost host;
    testing::HostDescription bbs = testing::parse_description("user Ann|AM|\n");
    host.files.put("BBS/ConfDesc.dat", testing::conference_file(bbs));
    host.files.put("BBS/Data/AllUsers.dat", testing::user_file(bbs));
    host.files.put("BBS/PreScan.bat", "old");
    host.files.make_swappable("BBS");
    if (accepted) host.environment.variables["BBS_SHARED_HOME"] = "accept";
    EXPECT_EQ(host.run(kTarvendoTexts, "1", run_tarvendo),
              accepted ? kExitNormal : kExitForeseenStop);
    EXPECT_EQ(host.files.contents("BBS/PreScan.bat"),
              accepted ? "@Echo Off\r\nTomCat Ann /PreScan\r\n" : "old");
    EXPECT_EQ(host.files.exists("BBS/Activity.001"), accepted);
    EXPECT_FALSE(host.files.exists("BBS/Error.log"));
    if (!accepted) {
      EXPECT_EQ(host.files.opens(), 0) << "nothing opened";
    }
    EXPECT_NE(host.terminal.errors.find(accepted ? "tarvendo: warning: BBS is writable by all users"
                                                 : "tarvendo: BBS is writable by all users"),
              std::string::npos)
        << host.terminal.errors;
  }
}

// Only a status of exactly the half-day's tag asks, in the morning "AM":
// not one that shares its first letter, its length or its letters in
// another case.
TEST(TarvendoRun, OnlyTheTagItselfAsks) {
  struct Case {
    const char* status;
    bool asks;
  };
  const Case cases[] = {{"AM", true},  {"AN", false},  {"Am", false}, {"aM", false},
                        {"A", false},  {"AMX", false}, {"", false},   {" AM", false},
                        {"PM", false}, {"XM", false}};
  testing::HostDescription bbs;
  std::string expected = "@Echo Off\r\n";
  for (const Case& c : cases) {
    std::string name = std::string("Status [") + c.status + "]";
    bbs.users.push_back({name, c.status, "NO"});
    if (c.asks) expected += "TomCat " + name + " /PreScan\r\n";
  }
  FakeHost host;
  host.files.put("BBS/ConfDesc.dat", testing::conference_file(bbs));
  host.files.put("BBS/Data/AllUsers.dat", testing::user_file(bbs));
  EXPECT_EQ(host.run(kTarvendoTexts, "1", run_tarvendo), 0);
  EXPECT_EQ(host.files.contents("BBS/PreScan.bat"), expected);
}

// The scan reads the user file in blocks of 128, 256, then 512 KiB into one
// storage, which ends them at 131,072, 393,216, 917,504, 1,441,792 and
// 1,966,080 bytes. A record of 880 bytes (ten conferences) whose name lies
// before such an edge and whose status after it must still show its own
// name: the next block is read over the bytes the name was seen in.
TEST(TarvendoRun, ARecordAcrossABlockEdgeKeepsItsName) {
  struct Case {
    const char* argument;
    int record;  // its name before the edge, the status field after it
  };
  // 1638 * 880 = 1,441,440: the name's length byte at 1,441,444, the name
  // ending at 1,441,456, @MEMO2@ at 1,441,816. 2234 * 880 = 1,965,920: the
  // name at 1,965,924, @STATE@ at 1,966,179.
  for (const Case& c : {Case{"2", 1638}, Case{"1", 2234}}) {
    testing::HostDescription bbs;
    for (int i = 1; i <= c.record + 2; ++i)
      bbs.users.push_back({"Caller " + std::to_string(10000 + i), "NO", "NO"});
    std::string name = bbs.users[c.record - 1].name;
    (c.argument[0] == '1' ? bbs.users[c.record - 1].state : bbs.users[c.record - 1].memo2) = "AM";
    FakeHost host;
    host.files.put("BBS/ConfDesc.dat", testing::conference_file(bbs));
    host.files.put("BBS/Data/AllUsers.dat", testing::user_file(bbs));
    EXPECT_EQ(host.run(kTarvendoTexts, c.argument, run_tarvendo), 0) << c.argument;
    EXPECT_EQ(host.files.contents("BBS/PreScan.bat"),
              "@Echo Off\r\nTomCat " + name + " /PreScan\r\n")
        << c.argument;
    EXPECT_NE(host.terminal.written.find("AM PreScan Required for " + name), std::string::npos)
        << c.argument;
  }
}

}  // namespace
}  // namespace bbs
