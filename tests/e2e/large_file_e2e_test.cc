// The built programs on a user file of 100,000 users (88 MB), generated into
// a temporary home: past 16,777,216 bytes, where single-precision positions
// no longer hold every whole byte, the requests of the last records are
// found, and Ruskelby's write-back changes only the three bytes of the
// caller's field.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include "program_run.h"
#include "temp_home.h"
#include "user_file_generator.h"

namespace bbs::testing {
namespace {

constexpr std::uint64_t kUsers = 100000;

bench::UserFilePlan large_bbs() {
  bench::UserFilePlan plan;
  plan.users = kUsers;
  plan.morning_requests = {1, 19064, 19066, 50000, kUsers - 1, kUsers};
  // A one-character status: its rotation to "AM" changes the length byte,
  // the first character and the byte after it.
  plan.last_memo2 = "Z";
  return plan;
}

RunOptions options_for(const TempHome& home) {
  RunOptions options;
  options.environment = {{"WCNODEID", "1"}, {"HOMEPATH", home.homepath()}};
  return options;
}

// The 0-based offsets where the file on disk differs from the file that the
// generator makes, and whether the two have the same size.
struct Difference {
  std::vector<std::uint64_t> offsets;
  std::string bytes;  // the file's bytes at those offsets
  bool same_size = false;
};

Difference difference_from_generated(const std::string& path, const bench::UserFilePlan& plan) {
  Difference difference;
  std::ifstream in(path, std::ios::binary);
  std::uint64_t offset = 0;
  std::string piece_on_disk;
  bench::generate_user_file(plan, [&](std::string_view piece) {
    piece_on_disk.assign(piece.size(), '\0');
    in.read(piece_on_disk.data(), static_cast<std::streamsize>(piece.size()));
    piece_on_disk.resize(static_cast<std::size_t>(in.gcount()));
    for (std::size_t i = 0; i < piece.size(); ++i) {
      if (i < piece_on_disk.size() && piece_on_disk[i] == piece[i]) continue;
      difference.offsets.push_back(offset + i);
      difference.bytes += i < piece_on_disk.size() ? piece_on_disk[i] : '\0';
    }
    offset += piece.size();
  });
  difference.same_size = in.peek() == std::char_traits<char>::eof() && !in.bad();
  return difference;
}

// Each test has a home of its own: ctest runs them side by side.
class LargeUserFile : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    ASSERT_TRUE(bench::write_bbs_home(home_.path(), large_bbs(), &error)) << error;
  }
  TempHome home_;
};

TEST_F(LargeUserFile, TarvendoFindsTheRequestsOfTheLastRecords) {
  std::ifstream users(home_.path() + "/Data/AllUsers.dat", std::ios::binary | std::ios::ate);
  ASSERT_EQ(static_cast<std::uint64_t>(users.tellg()), (kUsers + 1) * bench::kRecordLength);
  ASSERT_GT((kUsers + 1) * bench::kRecordLength, 16777216u);

  ProgramResult run = run_built_program(TARVENDO_PATH, {"1"}, options_for(home_));
  ASSERT_EQ(run.status, 0) << run.output.substr(0, 2000);

  std::string expected = "@Echo Off\r\n";
  for (std::uint64_t record : large_bbs().morning_requests)
    expected += "TomCat " + bench::user_name(record) + " /PreScan\r\n";
  EXPECT_EQ(home_.read("PreScan.bat"), expected);
  EXPECT_NE(run.output.find("AM PreScan Required for " + bench::user_name(kUsers)),
            std::string::npos);
  EXPECT_NE(run.output.find(" 6 AM PreScans Requested"), std::string::npos);
  // Every record was examined: the last progress line is there.
  EXPECT_NE(run.output.find("Checking " + bench::user_name(kUsers)), std::string::npos);
}

TEST_F(LargeUserFile, RuskelbyChangesOnlyTheThreeBytesOfTheLastRecord) {
  std::string users = home_.path() + "/Data/AllUsers.dat";
  ASSERT_TRUE(difference_from_generated(users, large_bbs()).offsets.empty());

  ProgramResult run = run_built_program(RUSKELBY_PATH, {"2"}, options_for(home_));
  ASSERT_EQ(run.status, 0) << run.output;
  EXPECT_NE(run.output.find("Current Caller is " + bench::user_name(kUsers)), std::string::npos);
  EXPECT_NE(run.output.find("Morning PreScanned Packets Enabled"), std::string::npos);

  Difference difference = difference_from_generated(users, large_bbs());
  std::uint64_t field = kUsers * bench::kRecordLength + bench::kMemo2Offset;
  EXPECT_TRUE(difference.same_size);
  EXPECT_EQ(difference.offsets, (std::vector<std::uint64_t>{field, field + 1, field + 2}));
  EXPECT_EQ(difference.bytes, std::string("\x02"
                                          "AM"));
}

}  // namespace
}  // namespace bbs::testing
