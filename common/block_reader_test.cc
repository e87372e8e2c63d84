// The block reader and the plain reader of the user file against the rule
// itself, read a byte at a time: every field of every record in a range
// reads the same through all three, whatever the record length (whole, where
// the readers place fields in integers, or with a fraction, where they
// round), the block edges, the end of the file, the 16,777,216 edge and
// positions past 2^53; a bad position stops all of them alike.
#include "block_reader.h"

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>

#include "fakes.h"
#include "host_files.h"

namespace bbs {
namespace {

using testing::FakeHost;

constexpr char kUserFile[] = "BBS/Data/AllUsers.dat";

// Bytes whose values wander over the whole range, so that length bytes of
// every size turn up and fields of every length cross the block edges.
std::string wandering_bytes(std::uint64_t size) {
  std::string bytes(size, '\0');
  std::uint32_t state = 12345;
  for (std::uint64_t i = 0; i < size; ++i) {
    state = state * 1103515245u + 12345u;
    bytes[i] = static_cast<char>(state >> 24);
  }
  return bytes;
}

struct ReaderCase {
  const char* what;
  std::uint64_t conference_bytes;  // gives the record length
  std::uint64_t file_bytes;
  double first_record;
  double last_record;
  std::size_t block_bytes;
};

void PrintTo(const ReaderCase& c, std::ostream* out) {
  *out << c.what;
}

// The rule, one byte at a time: the length byte at r * L + P stored in
// single precision, each next position one more and stored again, every
// byte read on its own and rounded just before.
std::string read_byte_by_byte(ByteFile& file, double record, double record_length, double field) {
  Position position = field_position(record, record_length, field);
  std::uint8_t length = file.read_byte(position);
  std::string text;
  for (int i = 0; i < length; ++i) {
    position = next_position(position);
    text += static_cast<char>(file.read_byte(position));
  }
  return text;
}

struct Reading {
  std::string text;
  bool stopped = false;
  std::string report;
};

class Readers : public ::testing::Test {
 protected:
  Readers() : console(host.terminal), context(testing::context_for(host, console)) {}

  template <typename Read>
  Reading reading(Read read) {
    Reading r;
    host.terminal.written.clear();
    try {
      r.text = read();
    } catch (const RunEnded&) {
      r.stopped = true;
      r.report = host.terminal.written;
    }
    return r;
  }

  FakeHost host;
  StreamConsole console;
  RunContext context;
};

class BothReaders : public Readers, public ::testing::WithParamInterface<ReaderCase> {};

TEST_P(BothReaders, ReadEveryFieldTheSame) {
  const ReaderCase& c = GetParam();
  host.files.put(kUserFile, wandering_bytes(c.file_bytes));
  float record_length = measure_user_file_geometry(c.conference_bytes).record_length;
  // A stop closes the file; the readers start again after one.
  std::optional<ByteFile> by_byte, plain, blocked;
  std::optional<BlockReader> blocks;
  auto open_all = [&] {
    by_byte.emplace(ByteFile::open(context, "BBS\\Data\\AllUsers.dat", Site::UserFile));
    plain.emplace(ByteFile::open(context, "BBS\\Data\\AllUsers.dat", Site::UserFile));
    blocked.emplace(ByteFile::open(context, "BBS\\Data\\AllUsers.dat", Site::UserFile));
    blocks.emplace(*blocked, c.block_bytes);
  };
  open_all();
  int fields = 0;
  std::string scanned;  // its storage used again, as in a scan
  for (double record = c.first_record; record <= c.last_record; ++record) {
    RecordStart start = record_start(record, record_length);
    for (double field : {kUserNameField, kStateField, kMemo2Field, 800.0}) {
      Reading expected =
          reading([&] { return read_byte_by_byte(*by_byte, record, record_length, field); });
      Reading got_plain =
          reading([&] { return read_length_prefixed_field(*plain, record, record_length, field); });
      Reading got = reading(
          [&] { return std::string(read_length_prefixed_field(*blocks, start, field, &scanned)); });
      for (const Reading* r : {&got_plain, &got}) {
        ASSERT_EQ(r->stopped, expected.stopped) << "record " << record << " field " << field;
        EXPECT_EQ(r->report, expected.report);
        ASSERT_EQ(r->text, expected.text) << "record " << record << " field " << field;
      }
      if (!expected.text.empty()) ++fields;
      if (got.stopped) open_all();
    }
  }
  if (c.file_bytes > 0 && c.first_record * record_length < c.file_bytes) {
    EXPECT_GT(fields, 0) << "no field with characters in the range";
  }
}

constexpr std::uint64_t kSingleLimit = 16777216;

INSTANTIATE_TEST_SUITE_P(
    Cases, BothReaders,
    ::testing::Values(
        ReaderCase{"WholeRecordsInLargeBlocks", 1500, 880 * 200, 1, 200, BlockReader::kBlockBytes},
        ReaderCase{"WholeRecordsInTheSmallestLargeBlock", 1500, 880 * 200, 1, 200, 64 * 1024},
        // Blocks smaller than a field: every field crosses block edges.
        ReaderCase{"FieldsAcrossBlockEdges", 1500, 880 * 40, 1, 40, 61},
        // 870.66669: every position rounds on its own.
        ReaderCase{"FractionalRecordLength", 100, 880 * 300, 1, 300, 4096},
        // 870.5: positions on halves, which round to even.
        ReaderCase{"PositionsOnHalves", 75, 880 * 300, 1, 300, 1000},
        ReaderCase{"OddRecordLength", 152, 880 * 300, 1, 300, 333},
        // Records running past the end: fields cut by it, then fields
        // wholly beyond it.
        ReaderCase{"TheEndOfTheFile", 1500, 880 * 20 + 300, 15, 30, 512},
        ReaderCase{"FileShorterThanARecord", 1500, 500, 0, 2, BlockReader::kBlockBytes},
        ReaderCase{"EmptyFile", 1500, 0, 1, 3, BlockReader::kBlockBytes},
        // Around the last whole position that single precision holds.
        ReaderCase{"AcrossTheSingleLimit", 1500, kSingleLimit + 880 * 20, 19060, 19080,
                   BlockReader::kBlockBytes},
        ReaderCase{"AcrossTheSingleLimitFractional", 100, kSingleLimit + 880 * 20, 19262, 19285,
                   BlockReader::kBlockBytes},
        ReaderCase{"AcrossTheSingleLimitInSmallBlocks", 1500, kSingleLimit + 880 * 5, 19060, 19070,
                   700},
        // A field that begins below 16,777,216 and runs past it, in whole
        // records: 19,065 * 880 + 5 is 16,777,205.
        ReaderCase{"AFieldAcrossTheSingleLimit", 1500, kSingleLimit + 880 * 3, 19064, 19066,
                   BlockReader::kBlockBytes},
        // Whole records of 4,195,174 bytes from record 2^31 on: positions
        // past 2^53, beyond the file, read empty and stop nothing.
        ReaderCase{"PastTwoTo53", 150ull << 22, 880 * 3, 2147483648.0, 2147483652.0,
                   BlockReader::kBlockBytes},
        // Record numbers from 2^32 on are left to the rule: the same.
        ReaderCase{"RecordsAroundTwoTo32", 1500, 880 * 3, 4294967294.0, 4294967298.0,
                   BlockReader::kBlockBytes},
        // Record 0 with field 800 lies at a good position; negative
        // records give positions of 0 or less.
        ReaderCase{"PositionsOfZeroOrLess", 1500, 880 * 3, -2, 1, 512}),
    [](const ::testing::TestParamInfo<ReaderCase>& info) { return std::string(info.param.what); });

// Where the platform has little memory (DOS), its largest read caps the
// blocks, whatever the reader was asked for: the first block is no larger
// than the cap either, and every field still reads as the rule reads it.
TEST_F(Readers, BlocksKeepToThePlatformsLargestRead) {
  constexpr std::size_t kCap = 8 * 1024;
  host.files.limits.largest_read = kCap;
  host.files.limits.read_alignment = 16;
  std::string bytes = wandering_bytes(880 * 60);
  host.files.put(kUserFile, bytes);
  host.files.put("BBS/Data/Plain.dat", bytes);
  ByteFile plain = ByteFile::open(context, "BBS\\Data\\Plain.dat", Site::UserFile);
  ByteFile blocked = ByteFile::open(context, "BBS\\Data\\AllUsers.dat", Site::UserFile);
  BlockReader blocks(blocked);
  for (double record = 1; record <= 60; ++record) {
    Reading expected =
        reading([&] { return read_length_prefixed_field(plain, record, 880, kStateField); });
    Reading got =
        reading([&] { return read_length_prefixed_field(blocks, record, 880, kStateField); });
    ASSERT_EQ(got.text, expected.text) << "record " << record;
  }
  std::size_t block_reads = 0;
  for (const testing::Transfer& t : host.files.transfers()) {
    if (t.path != kUserFile) continue;
    EXPECT_LE(t.count, kCap) << "at " << t.offset;
    EXPECT_EQ(t.offset % kCap, 0u);
    ++block_reads;
  }
  // 52,800 bytes in blocks of 8 KiB.
  EXPECT_EQ(block_reads, 7u);
}

// A block that another program's lock on part of it refuses falls back to
// reads of the fields themselves: a lock off the fields stops nothing, and
// a lock on a field stops the block reader where it stops the plain one.
struct LockCase {
  const char* what;
  std::uint64_t lock_offset;
  std::uint64_t lock_length;
  double stopping_record;  // 0: no stop
};

void PrintTo(const LockCase& c, std::ostream* out) {
  *out << c.what;
}

class LockedBlock : public Readers, public ::testing::WithParamInterface<LockCase> {};

TEST_P(LockedBlock, IsReadFieldByField) {
  const LockCase& c = GetParam();
  // Record 3's name "Ann" and status "AM" in a file of records whose
  // fields are all empty.
  std::string bytes(880 * 10, '\0');
  bytes.replace(880 * 3 + 4, 4,
                "\x03"
                "Ann");
  bytes.replace(880 * 3 + 259, 3,
                "\x02"
                "AM");
  host.files.put(kUserFile, bytes);
  host.files.lock_range(kUserFile, c.lock_offset, c.lock_length);
  ByteFile plain = ByteFile::open(context, "BBS\\Data\\AllUsers.dat", Site::UserFile);
  ByteFile blocked = ByteFile::open(context, "BBS\\Data\\AllUsers.dat", Site::UserFile);
  BlockReader blocks(blocked);
  double stopped_at = 0;
  for (double record = 1; record <= 9 && stopped_at == 0; ++record) {
    for (double field : {kUserNameField, kStateField}) {
      Reading expected =
          reading([&] { return read_length_prefixed_field(plain, record, 880, field); });
      Reading got = reading([&] { return read_length_prefixed_field(blocks, record, 880, field); });
      ASSERT_EQ(got.stopped, expected.stopped) << "record " << record;
      EXPECT_EQ(got.report, expected.report);
      EXPECT_EQ(got.text, expected.text) << "record " << record;
      if (got.stopped) {
        EXPECT_NE(got.report.find("Permission denied"), std::string::npos) << got.report;
        stopped_at = record;
        break;
      }
    }
  }
  EXPECT_EQ(stopped_at, c.stopping_record);
}

INSTANTIATE_TEST_SUITE_P(Locks, LockedBlock,
                         ::testing::Values(LockCase{"OffTheFields", 880 * 3 + 500, 100, 0},
                                           LockCase{"OnTheWholeFile", 0, 880 * 10, 1},
                                           LockCase{"OnRecord3sName", 880 * 3 + 6, 1, 3},
                                           LockCase{"OnRecord3sStatus", 880 * 3 + 260, 2, 3}),
                         [](const ::testing::TestParamInfo<LockCase>& info) {
                           return std::string(info.param.what);
                         });

}  // namespace
}  // namespace bbs
