// What reading the user file costs through the platform seam: a field read
// from the file itself in at most two reads (its length byte, then its
// characters); a scan in one read call per block, the first of 128 KiB and
// each next one twice as large up to 512 KiB; and per record of a whole run no
// read call of its own, one console line each.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <ostream>
#include <string>
#include <vector>

#include "block_reader.h"
#include "byte_file.h"
#include "fakes.h"
#include "host_builder.h"
#include "host_files.h"
#include "ruskelby.h"
#include "tarvendo.h"

namespace bbs::testing {
namespace {

constexpr char kUserFile[] = "BBS/Data/AllUsers.dat";

struct FieldCase {
  const char* what;
  std::uint64_t conference_bytes;  // gives the record length
  double record;
  std::string stored;     // the field's bytes from its length byte on
  std::int64_t file_cut;  // bytes taken off the end after the field
  std::string expected;
  int most_reads;
};

// Places `stored` where record `record`'s name field lies, in a file of
// filler bytes.
std::string file_with_field(const FieldCase& c, float record_length) {
  std::vector<std::uint64_t> offsets = field_offsets(static_cast<std::uint64_t>(c.record),
                                                     record_length, kUserNameAt, c.stored.size());
  std::uint64_t end = offsets.empty() ? 0 : offsets.back() + 1;
  std::string bytes(end + 1000, '\0');
  for (std::uint64_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(filler_byte(i));
  for (std::size_t i = 0; i < c.stored.size(); ++i) bytes[offsets[i]] = c.stored[i];
  bytes.resize(static_cast<std::size_t>(static_cast<std::int64_t>(end) + 1000 - c.file_cut));
  return bytes;
}

std::string with_length(const std::string& text) {
  return std::string(1, static_cast<char>(text.size())) + text;
}

void PrintTo(const FieldCase& c, std::ostream* out) {
  *out << c.what;
}

class FieldReadCount : public ::testing::TestWithParam<FieldCase> {};

TEST_P(FieldReadCount, ReadsTheFieldInAtMostTwoReads) {
  const FieldCase& c = GetParam();
  FakeHost host;
  float record_length = measure_user_file_geometry(c.conference_bytes).record_length;
  host.files.put(kUserFile, file_with_field(c, user_record_length(c.conference_bytes)));
  RunContext context;
  context.platform = host.platform();
  ByteFile users = ByteFile::open(context, "BBS\\Data\\AllUsers.dat", Site::UserFile);

  int before = host.files.reads();
  std::string text = read_length_prefixed_field(users, c.record, record_length, kUserNameField);
  int reads = host.files.reads() - before;
  users.close();

  EXPECT_EQ(text, c.expected);
  EXPECT_GE(reads, 1);
  EXPECT_LE(reads, c.most_reads);
}

const std::string k255(255, 'x');

INSTANTIATE_TEST_SUITE_P(
    Fields, FieldReadCount,
    ::testing::Values(
        FieldCase{"EmptyField", 1500, 1, with_length(""), 0, "", 1},
        FieldCase{"OneCharacter", 1500, 1, with_length("Q"), 0, "Q", 2},
        FieldCase{"Name", 1500, 7, with_length("Ann Example"), 0, "Ann Example", 2},
        FieldCase{"LongestField", 1500, 3, with_length(k255), 0, k255, 2},
        // Record length 870.66669: every position rounds on its own.
        FieldCase{"FractionalRecordLength", 100, 5, with_length("Bob"), 0, "Bob", 2},
        // Record length 870.5: the positions fall on halves, which round to
        // even, so the first character is the length byte again and the
        // characters are not one after another.
        FieldCase{"PositionsOnHalves", 75, 1,
                  std::string("\x04"
                              "\x04"
                              "CC"
                              "E",
                              5),
                  0,
                  std::string("\x04"
                              "CCE",
                              4),
                  2},
        // Record 20,000 of 880 bytes: past the 16,777,216 bytes that single
        // precision holds whole, at an odd position.
        FieldCase{"BeyondSinglePrecision", 1500, 20000, with_length("Far"), 0, "Far", 2},
        FieldCase{"FileEndsInTheField", 1500, 2, with_length("Cut"), 1002, std::string("C\0\0", 3),
                  2},
        FieldCase{"LengthByteBeyondTheEnd", 1500, 2, with_length("Gone"), 1005, "", 1}),
    [](const ::testing::TestParamInfo<FieldCase>& info) { return std::string(info.param.what); });

// --- a scan: read calls per block ------------------------------------------

constexpr std::uint64_t kBlock = 128 * 1024;
constexpr std::uint64_t kLargestBlock = 512 * 1024;

struct Block {
  std::uint64_t offset;
  std::uint64_t count;
  bool operator==(const Block&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Block& b) {
  return out << b.count << " bytes at " << b.offset;
}

struct BlockCase {
  const char* what;
  std::uint64_t conference_bytes;  // gives the record length
  std::uint64_t file_bytes;        // of 0 bytes but the long name below
  double first_record;             // the records whose name and @STATE@ are read
  double last_record;
  std::uint64_t long_name_at;  // 0-based offset of a name of 200 characters; 0: none
  std::vector<Block> blocks;   // the read calls, in order
};

void PrintTo(const BlockCase& c, std::ostream* out) {
  *out << c.what;
}

class BlockReadCount : public ::testing::TestWithParam<BlockCase> {};

TEST_P(BlockReadCount, ReadsEachAlignedBlockInOneCall) {
  const BlockCase& c = GetParam();
  std::string bytes(c.file_bytes, '\0');
  if (c.long_name_at > 0) bytes.replace(c.long_name_at, 201, "\xc8" + std::string(200, 'n'));
  FakeHost host;
  host.files.put(kUserFile, bytes);
  float record_length = measure_user_file_geometry(c.conference_bytes).record_length;
  RunContext context;
  context.platform = host.platform();
  ByteFile users = ByteFile::open(context, "BBS\\Data\\AllUsers.dat", Site::UserFile);
  BlockReader blocks(users);
  std::size_t before = host.files.transfers().size();
  for (double record = c.first_record; record <= c.last_record; ++record) {
    read_length_prefixed_field(blocks, record, record_length, kUserNameField);
    read_length_prefixed_field(blocks, record, record_length, kStateField);
  }
  std::vector<Block> reads;
  for (std::size_t i = before; i < host.files.transfers().size(); ++i)
    reads.push_back({host.files.transfers()[i].offset, host.files.transfers()[i].count});
  EXPECT_EQ(reads, c.blocks);
  users.close();
}

INSTANTIATE_TEST_SUITE_P(
    Scans, BlockReadCount,
    ::testing::Values(
        BlockCase{"OneRecord", 1500, 880 * 10, 1, 1, 0, {{0, kBlock}}},
        // Record 148's @STATE@ length byte is at 148 * 880 + 259 = 130,499.
        BlockCase{"AllRecordsOfTheFirstBlock", 1500, 880 * 149, 1, 148, 0, {{0, kBlock}}},
        // Record 400's is at 352,259, in the second block (128 to 384 KiB).
        BlockCase{"TwoBlocks", 1500, 880 * 401, 1, 400, 0, {{0, kBlock}, {kBlock, 2 * kBlock}}},
        // Record 3,000's is at 2,640,259: blocks of 128, 256 and 512 KiB end
        // at 896 KiB, then four more of 512 KiB at 2,944 KiB.
        BlockCase{"BlocksGrowToTheLargest",
                  1500,
                  880 * 3001,
                  1,
                  3000,
                  0,
                  {{0, kBlock},
                   {kBlock, 2 * kBlock},
                   {3 * kBlock, kLargestBlock},
                   {7 * kBlock, kLargestBlock},
                   {11 * kBlock, kLargestBlock},
                   {15 * kBlock, kLargestBlock},
                   {19 * kBlock, kLargestBlock}}},
        // Records of 873 bytes: record 150's name at 150 * 873 + 4 = 130,954
        // runs 200 characters into the second block.
        BlockCase{"ANameAcrossABlockEdge",
                  450,
                  873 * 152,
                  150,
                  150,
                  130954,
                  {{0, kBlock}, {kBlock, 2 * kBlock}}},
        // Records of 870.66669 bytes: record 160's @STATE@ at about 139,567.
        BlockCase{"FractionalRecordLength",
                  100,
                  880 * 161,
                  1,
                  160,
                  0,
                  {{0, kBlock}, {kBlock, 2 * kBlock}}},
        // Records 20,000 to 20,010 lie from 17,600,004 to 17,609,059, all in
        // the first block, which begins on a multiple of 128 KiB
        // (17,563,648).
        BlockCase{
            "PastTheSingleLimit", 1500, 880 * 20011, 20000, 20010, 0, {{134 * kBlock, kBlock}}},
        BlockCase{"RecordsBeyondTheEnd", 1500, 880 * 2, 1, 5, 0, {{0, kBlock}}},
        BlockCase{"FileShorterThanARecord", 1500, 500, 1, 1, 0, {{0, kBlock}}}),
    [](const ::testing::TestParamInfo<BlockCase>& info) { return std::string(info.param.what); });

TEST(BlockReadCount, ALockedBlockCostsOneRefusedCallThenTheFieldsTheirOwn) {
  FakeHost host;
  host.files.put(kUserFile, std::string(880 * 10, '\0'));
  host.files.lock_range(kUserFile, 880 * 3 + 500, 100);  // off the fields of record 3
  RunContext context;
  context.platform = host.platform();
  ByteFile users = ByteFile::open(context, "BBS\\Data\\AllUsers.dat", Site::UserFile);
  BlockReader blocks(users);
  int before = host.files.reads();
  for (double record = 1; record <= 5; ++record) {
    EXPECT_EQ(read_length_prefixed_field(blocks, record, 880, kUserNameField), "");
    EXPECT_EQ(read_length_prefixed_field(blocks, record, 880, kStateField), "");
  }
  // Each empty field is its length byte alone: one read.
  EXPECT_EQ(host.files.reads() - before, 1 + 10);
  users.close();
}

// --- whole runs: the cost that grows with the number of records ------------

struct RunCost {
  int reads = 0;
  int file_writes = 0;
  int opens = 0;
  int console_writes = 0;
  int status = -1;
};

HostDescription users_without_requests(int users, int caller_record) {
  HostDescription host;
  for (int i = 1; i <= users; ++i) host.users.push_back({"User " + std::to_string(i), "NO", "NO"});
  host.nodes.push_back({1, host.users[caller_record - 1].name, "Here"});
  return host;
}

RunCost cost_of(const HostDescription& description, const ProgramTexts& texts, RunFlow flow) {
  FakeHost host;
  host.files.put("BBS/ConfDesc.dat", conference_file(description));
  host.files.put(kUserFile, user_file(description));
  host.files.put("BBS/NodeInfo.dat", node_file(description));
  RunCost cost;
  cost.status = host.run(texts, "1", flow);
  cost.reads = host.files.reads();
  cost.file_writes = host.files.writes();
  cost.opens = host.files.opens();
  cost.console_writes = host.terminal.writes;
  return cost;
}

// The blocks a scan from the start reads up to and including record r's
// byte at `field_end` within it, in 880-byte records: 128 KiB, then twice
// the one before up to 512 KiB.
int blocks_through(int record, int field_end) {
  std::uint64_t last = static_cast<std::uint64_t>(record) * 880 + field_end;
  int blocks = 0;
  for (std::uint64_t end = 0, size = kBlock; end <= last;
       end += size, size = std::min(2 * size, kLargestBlock))
    ++blocks;
  return blocks;
}

TEST(ScanCost, TarvendoReadsEachBlockOnceAndWritesOneConsoleLinePerRecord) {
  constexpr int kFew = 40;
  constexpr int kMany = 1000;
  RunCost few = cost_of(users_without_requests(kFew, 1), kTarvendoTexts, run_tarvendo);
  RunCost many = cost_of(users_without_requests(kMany, 1), kTarvendoTexts, run_tarvendo);
  ASSERT_EQ(few.status, 0);
  ASSERT_EQ(many.status, 0);
  // The last byte read is the second character of the last @STATE@ "NO".
  EXPECT_EQ(few.reads, blocks_through(kFew, 261));
  EXPECT_EQ(many.reads, blocks_through(kMany, 261));
  EXPECT_EQ(many.console_writes - few.console_writes, kMany - kFew);  // the progress lines
  EXPECT_EQ(many.file_writes, few.file_writes);
  EXPECT_EQ(many.opens, few.opens);
}

TEST(ScanCost, RuskelbyReadsEachBlockOnceUpToTheCaller) {
  constexpr int kUsers = 1000;
  RunCost near = cost_of(users_without_requests(kUsers, 40), kRuskelbyTexts, run_ruskelby);
  RunCost far = cost_of(users_without_requests(kUsers, kUsers), kRuskelbyTexts, run_ruskelby);
  ASSERT_EQ(near.status, 0);
  ASSERT_EQ(far.status, 0);
  // Names "User 40" and "User 1000" end 8 and 10 bytes after the record's
  // fifth byte.
  EXPECT_EQ(far.reads - near.reads, blocks_through(kUsers, 14) - blocks_through(40, 12));
  EXPECT_EQ(far.console_writes, near.console_writes);
  EXPECT_EQ(far.file_writes, near.file_writes);
  EXPECT_EQ(far.opens, near.opens);
}

}  // namespace
}  // namespace bbs::testing
