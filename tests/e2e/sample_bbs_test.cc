// The sample BBS that the README runs: its stored files are what its
// description gives, and the README's script runs both programs on a copy.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>

#include "host_builder.h"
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

TEST(SampleBbs, TheReadmeScriptRunsBothProgramsAndLeavesTheSampleAlone) {
  std::string before = read_file(SAMPLE_BBS_DIR "/Data/AllUsers.dat");
  std::string tarvendo = TARVENDO_PATH;
  std::string build = tarvendo.substr(0, tarvendo.rfind('/'));
  std::string command = std::string(SAMPLE_BBS_DIR "/../run-sample ") + build + " 2>&1";
  FILE* pipe = popen(command.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  std::string output;
  char buffer[4096];
  while (std::size_t n = fread(buffer, 1, sizeof buffer, pipe)) output.append(buffer, n);
  EXPECT_EQ(pclose(pipe), 0) << output;
  EXPECT_NE(output.find("== Tarvendo exit status: 0"), std::string::npos) << output;
  EXPECT_NE(output.find("PreScanned TomCat Packets Requested by 2 Callers"), std::string::npos);
  EXPECT_NE(output.find("* PRESCAN Status Changed to `"), std::string::npos);
  EXPECT_EQ(output.find("Dee & Del /PreScan"), std::string::npos);
  EXPECT_EQ(read_file(SAMPLE_BBS_DIR "/Data/AllUsers.dat"), before);
}

}  // namespace
}  // namespace bbs::testing
