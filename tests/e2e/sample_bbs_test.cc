// The sample BBS that the README runs: its stored files are what its
// description gives, and the README's script runs both programs on a copy,
// finding two requests in either half-day.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>

#include "host_builder.h"
#include "program_run.h"
#include "temp_home.h"

namespace bbs::testing {
namespace {

std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

TEST(SampleBbs, StoredFilesMatchTheirDescription) {
  HostDescription host = parse_description(read_file(SAMPLE_BBS_DIR ".txt"));
  EXPECT_EQ(read_file(SAMPLE_BBS_DIR "/ConfDesc.dat"), conference_file(host));
  EXPECT_EQ(read_file(SAMPLE_BBS_DIR "/Data/AllUsers.dat"), user_file(host));
  EXPECT_EQ(read_file(SAMPLE_BBS_DIR "/NodeInfo.dat"), node_file(host));
}

struct HalfDayCase {
  const char* clock;          // UTC, through the fixed-clock variables
  const char* requested[2];   // the batch lines, in record order
  const char* caller_status;  // what Ruskelby moves Bob Jones's @STATE@ to
  bool refused_shown;         // Dee & Del's refusal line on the screen
};

class SampleRun : public ::testing::TestWithParam<HalfDayCase> {};

TEST_P(SampleRun, TheReadmeScriptFindsTwoRequestsAndLeavesTheSampleAlone) {
  const HalfDayCase& c = GetParam();
  std::string before = read_file(SAMPLE_BBS_DIR "/Data/AllUsers.dat");
  std::string tarvendo = TARVENDO_PATH;
  std::string build = tarvendo.substr(0, tarvendo.rfind('/'));
  std::vector<std::string> environment = {"PATH=/usr/bin:/bin", "TZ=UTC", "LC_ALL=C"};
  for (std::string& variable : fixed_clock_variables(c.clock)) environment.push_back(variable);
  ProcessOptions options;
  options.merge_error_output = true;
  ProgramResult run =
      run_process({"/bin/sh", SAMPLE_BBS_DIR "/../run-sample", build}, environment, options);
  const std::string& output = run.output;
  EXPECT_EQ(run.status, 0) << output;
  EXPECT_NE(output.find("== Tarvendo exit status: 0"), std::string::npos) << output;
  std::string batch = std::string("@Echo Off\r\nTomCat ") + c.requested[0] +
                      " /PreScan\r\nTomCat " + c.requested[1] + " /PreScan\r\n";
  EXPECT_NE(output.find(batch), std::string::npos) << output;
  EXPECT_NE(output.find("PreScanned TomCat Packets Requested by 2 Callers"), std::string::npos)
      << output;
  EXPECT_NE(output.find(std::string("* PRESCAN Status Changed to `") + c.caller_status + "'"),
            std::string::npos)
      << output;
  EXPECT_EQ(output.find("Dee & Del /PreScan"), std::string::npos);
  // His status holds the morning's tag: he is told apart from those who did not ask.
  EXPECT_EQ(output.find("AM PreScan Refused for Dee & Del\r\n") != std::string::npos,
            c.refused_shown)
      << output;
  EXPECT_EQ(read_file(SAMPLE_BBS_DIR "/Data/AllUsers.dat"), before);
}

INSTANTIATE_TEST_SUITE_P(
    BothHalfDays, SampleRun,
    ::testing::Values(HalfDayCase{"1993-02-24 09:15:00", {"Ann Smith", "Fay Green"}, "NO", true},
                      HalfDayCase{"1993-02-24 15:30:00", {"Bob Jones", "Eve Black"}, "NO", false}),
    [](const ::testing::TestParamInfo<HalfDayCase>& info) {
      return std::string(info.index == 0 ? "Morning" : "Afternoon");
    });

}  // namespace
}  // namespace bbs::testing
