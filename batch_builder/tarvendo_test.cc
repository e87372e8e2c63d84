// The half-day tag, and a whole run on a memory file system whose disk
// fills under the batch file.
#include "tarvendo.h"

#include <gtest/gtest.h>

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

}  // namespace
}  // namespace bbs
