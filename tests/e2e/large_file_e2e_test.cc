// The built programs on a user file of 100,000 users (88 MB), generated into
// a temporary home: past 16,777,216 bytes, where single-precision positions
// no longer hold every whole byte, the requests of the last records are
// found, and Ruskelby's write-back changes only the three bytes of the
// caller's field.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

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

// A home on a file system that holds sparse files of any size (tmpfs), with
// a user file of 2^54 bytes whose records are 2^52 bytes long: the caller's
// record 2 begins at 2^53, past which a double holds only every second
// whole number.
class SparseHome {
 public:
  static constexpr std::uint64_t kRecord = std::uint64_t{1} << 52;

  SparseHome() {
    char pattern[] = "/dev/shm/bbs-sparse-XXXXXX";
    if (!mkdtemp(pattern)) return;
    path_ = pattern;
    if (mkdir((path_ + "/Data").c_str(), 0755) != 0) return;
    // 870 + size / 150 = 2^52 exactly, in single precision too.
    ready_ = sized("ConfDesc.dat", 150 * (kRecord - 870)) &&
             sized("Data/AllUsers.dat", 4 * kRecord) &&
             put("Data/AllUsers.dat", 2 * kRecord + 4,
                 "\x0a"
                 "Far Caller") &&
             put("Data/AllUsers.dat", 2 * kRecord + 259,
                 "\x02"
                 "AM") &&
             put("NodeInfo.dat", 238 + 15,
                 "\x0a"
                 "Far Caller");
  }
  ~SparseHome() {
    if (path_.empty()) return;
    for (const char* name :
         {"ConfDesc.dat", "Data/AllUsers.dat", "NodeInfo.dat", "Activity.001", "Error.log"})
      unlink((path_ + "/" + name).c_str());
    rmdir((path_ + "/Data").c_str());
    rmdir(path_.c_str());
  }
  bool ready() const { return ready_; }
  std::string homepath() const { return path_ + "/"; }
  std::string bytes_at(const std::string& name, std::uint64_t offset, std::size_t count) const {
    std::string bytes(count, '\0');
    int fd = open((path_ + "/" + name).c_str(), O_RDONLY);
    ssize_t got = pread(fd, bytes.data(), count, static_cast<off_t>(offset));
    close(fd);
    bytes.resize(got < 0 ? 0 : static_cast<std::size_t>(got));
    return bytes;
  }

 private:
  bool sized(const std::string& name, std::uint64_t size) {
    int fd = open((path_ + "/" + name).c_str(), O_WRONLY | O_CREAT, 0644);
    bool done = fd >= 0 && ftruncate(fd, static_cast<off_t>(size)) == 0;
    if (fd >= 0) close(fd);
    return done;
  }
  bool put(const std::string& name, std::uint64_t offset, const std::string& bytes) {
    int fd = open((path_ + "/" + name).c_str(), O_WRONLY | O_CREAT, 0644);
    bool done = fd >= 0 && pwrite(fd, bytes.data(), bytes.size(), static_cast<off_t>(offset)) ==
                               static_cast<ssize_t>(bytes.size());
    if (fd >= 0) close(fd);
    return done;
  }

  std::string path_;
  bool ready_ = false;
};

TEST(PastTwoToThe53, RuskelbyFindsTheCallerAndWritesBackExactlyHisField) {
  SparseHome home;
  if (!home.ready()) GTEST_SKIP() << "no file system here holds sparse files of 2^59 bytes";
  RunOptions options;
  options.environment = {{"WCNODEID", "1"}, {"HOMEPATH", home.homepath()}};
  ProgramResult run = run_built_program(RUSKELBY_PATH, {"1"}, options);
  ASSERT_EQ(run.status, 0) << run.output;
  EXPECT_NE(run.output.find("Afternoon PreScanned Packets Enabled"), std::string::npos);
  const std::uint64_t field = 2 * SparseHome::kRecord + 259;
  EXPECT_EQ(home.bytes_at("Data/AllUsers.dat", field - 2, 7), std::string("\0\0\x02PM\0\0", 7));
  EXPECT_EQ(home.bytes_at("Data/AllUsers.dat", 2 * SparseHome::kRecord + 4, 11),
            "\x0a"
            "Far Caller");
}

}  // namespace
}  // namespace bbs::testing
