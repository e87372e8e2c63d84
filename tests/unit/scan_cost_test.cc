// What a scan of the user file costs through the platform seam: a field in
// at most two reads (its length byte, then its characters), and per record
// of a whole run nothing but those reads and one console write per line.
#include <gtest/gtest.h>

#include <cmath>
#include <ostream>
#include <string>
#include <vector>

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
  float record_length = measure_record_length(c.conference_bytes).record_length;
  host.files.put(kUserFile, file_with_field(c, user_record_length(c.conference_bytes)));
  RunContext context;
  context.platform = host.platform();
  ByteFile users = ByteFile::open(context, "BBS\\Data\\AllUsers.dat", Site::UserFile);

  int before = host.files.reads();
  std::string text = read_length_prefixed_field(users, c.record, record_length, UserNameField);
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

TEST(ScanCost, TarvendoSpendsFourReadsAndOneConsoleWritePerRecord) {
  constexpr int kUsers = 40;
  RunCost few = cost_of(users_without_requests(kUsers, 1), kTarvendoTexts, run_tarvendo);
  RunCost many = cost_of(users_without_requests(2 * kUsers, 1), kTarvendoTexts, run_tarvendo);
  ASSERT_EQ(few.status, 0);
  ASSERT_EQ(many.status, 0);
  // Every record has a name and a status: two reads for each.
  EXPECT_EQ(many.reads - few.reads, 4 * kUsers);
  EXPECT_EQ(many.console_writes - few.console_writes, kUsers);  // the progress lines
  EXPECT_EQ(many.file_writes, few.file_writes);
  EXPECT_EQ(many.opens, few.opens);
}

TEST(ScanCost, RuskelbySpendsTwoReadsPerRecordPassed) {
  constexpr int kUsers = 40;
  RunCost near = cost_of(users_without_requests(2 * kUsers, kUsers), kRuskelbyTexts, run_ruskelby);
  RunCost far =
      cost_of(users_without_requests(2 * kUsers, 2 * kUsers), kRuskelbyTexts, run_ruskelby);
  ASSERT_EQ(near.status, 0);
  ASSERT_EQ(far.status, 0);
  EXPECT_EQ(far.reads - near.reads, 2 * kUsers);
  EXPECT_EQ(far.console_writes, near.console_writes);
  EXPECT_EQ(far.file_writes, near.file_writes);
  EXPECT_EQ(far.opens, near.opens);
}

}  // namespace
}  // namespace bbs::testing
