// The built programs on a user file of 100,000 users (88 MB) in a temporary
// home: past 16,777,216 bytes, where single-precision positions no longer
// hold every whole byte, and on past 2^26, where they hold every eighth, the
// requests of the last records are found, and Ruskelby's write-back changes
// only the three bytes of the caller's field. The file is a hole but for the
// records that ask, so that each test places some kilobytes, not 88 MB.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "program_run.h"
#include "temp_home.h"
#include "user_file_generator.h"

namespace bbs::testing {
namespace {

using bench::kRecordLength;

constexpr std::uint64_t kUsers = 100000;
// The records that ask for the morning, the caller on node 1 (the last) among
// them; every other record is a hole of zeros, an empty name that asks for
// nothing.
const std::vector<std::uint64_t> kAsking = {1, 19064, 19066, 50000, kUsers - 1, kUsers};

void put_field(std::string& bytes, std::uint64_t at, const std::string& text) {
  bytes[at] = static_cast<char>(text.size());
  bytes.replace(at + 1, text.size(), text);
}

// A record that asks, as the generator of large homes makes one: its filler
// around the fields shows a misplaced read or a stray write. The caller's
// @MEMO2@ holds a one-character status: its rotation to "AM" changes the
// length byte, the first character and the byte after it.
std::string asking_record(std::uint64_t record) {
  std::string bytes(kRecordLength, '\0');
  for (std::uint64_t i = 0; i < kRecordLength; ++i)
    bytes[i] = static_cast<char>(bench::filler_byte(record * kRecordLength + i));
  put_field(bytes, bench::kNameOffset, bench::user_name(record));
  put_field(bytes, bench::kStateOffset, "AM");
  put_field(bytes, bench::kMemo2Offset, record == kUsers ? "Z" : "NO");
  return bytes;
}

bool place(const std::string& path, std::uint64_t offset, const std::string& bytes) {
  int fd = open(path.c_str(), O_WRONLY | O_CREAT, 0644);
  bool done = fd >= 0 && pwrite(fd, bytes.data(), bytes.size(), static_cast<off_t>(offset)) ==
                             static_cast<ssize_t>(bytes.size());
  if (fd >= 0) close(fd);
  return done;
}

// ConfDesc.dat of ten conferences (records of 880 bytes), NodeInfo.dat with
// the last user on node 1, and the user file of record 0 and records 1 to
// kUsers.
bool place_home(const std::string& home) {
  std::filesystem::create_directories(home + "/Data");
  std::string node(2 * bench::kNodeRecordLength, '\0');
  put_field(node, bench::kNodeRecordLength + 15, bench::user_name(kUsers));
  put_field(node, bench::kNodeRecordLength + 41, "Far Away");
  std::string users = home + "/Data/AllUsers.dat";
  if (!place(home + "/ConfDesc.dat", 0, std::string(bench::kConferenceFileBytes, '\0')) ||
      !place(home + "/NodeInfo.dat", 0, node) || !place(users, 0, "") ||
      truncate(users.c_str(), static_cast<off_t>((kUsers + 1) * kRecordLength)) != 0)
    return false;
  for (std::uint64_t record : kAsking)
    if (!place(users, record * kRecordLength, asking_record(record))) return false;
  return true;
}

RunOptions options_for(const TempHome& home) {
  RunOptions options;
  options.environment = {{"WCNODEID", "1"}, {"HOMEPATH", home.homepath()}};
  return options;
}

// The 0-based offsets where the file on disk differs from the file as
// placed, and whether the two have the same size.
struct Difference {
  std::vector<std::uint64_t> offsets;
  std::string bytes;  // the file's bytes at those offsets
  bool same_size = false;
};

Difference difference_from_placed(const std::string& path) {
  Difference difference;
  std::ifstream in(path, std::ios::binary);
  constexpr std::uint64_t kRecordsAtATime = 2048;
  std::string placed;
  std::string on_disk;
  for (std::uint64_t first = 0; first <= kUsers; first += kRecordsAtATime) {
    std::uint64_t count = std::min(kRecordsAtATime, kUsers + 1 - first);
    placed.assign(count * kRecordLength, '\0');
    for (std::uint64_t record : kAsking)
      if (record >= first && record < first + count)
        placed.replace((record - first) * kRecordLength, kRecordLength, asking_record(record));
    on_disk.assign(placed.size(), '\0');
    in.read(on_disk.data(), static_cast<std::streamsize>(placed.size()));
    on_disk.resize(static_cast<std::size_t>(in.gcount()));
    if (on_disk == placed) continue;
    for (std::size_t i = 0; i < placed.size(); ++i) {
      if (i < on_disk.size() && on_disk[i] == placed[i]) continue;
      difference.offsets.push_back(first * kRecordLength + i);
      difference.bytes += i < on_disk.size() ? on_disk[i] : '\0';
    }
  }
  difference.same_size = in.peek() == std::char_traits<char>::eof() && !in.bad();
  return difference;
}

// Each test has a home of its own: ctest runs them side by side.
class LargeUserFile : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(place_home(home_.path())); }
  TempHome home_;
};

TEST_F(LargeUserFile, TarvendoFindsTheRequestsOfTheLastRecords) {
  std::ifstream users(home_.path() + "/Data/AllUsers.dat", std::ios::binary | std::ios::ate);
  ASSERT_EQ(static_cast<std::uint64_t>(users.tellg()), (kUsers + 1) * kRecordLength);
  ASSERT_GT((kUsers + 1) * kRecordLength, 16777216u);

  ProgramResult run = run_built_program(TARVENDO_PATH, {"1"}, options_for(home_));
  ASSERT_EQ(run.status, 0) << run.output.substr(0, 2000);

  std::string expected = "@Echo Off\r\n";
  for (std::uint64_t record : kAsking)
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
  ASSERT_TRUE(difference_from_placed(users).offsets.empty());

  ProgramResult run = run_built_program(RUSKELBY_PATH, {"2"}, options_for(home_));
  ASSERT_EQ(run.status, 0) << run.output;
  EXPECT_NE(run.output.find("Current Caller is " + bench::user_name(kUsers)), std::string::npos);
  EXPECT_NE(run.output.find("Morning PreScanned Packets Enabled"), std::string::npos);

  Difference difference = difference_from_placed(users);
  std::uint64_t field = kUsers * kRecordLength + bench::kMemo2Offset;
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
