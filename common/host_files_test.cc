// The user file's geometry and the length-prefixed fields, on a memory file.
#include "host_files.h"

#include <gtest/gtest.h>

#include <cmath>

#include "fakes.h"

namespace bbs {
namespace {

using testing::FakeHost;

TEST(Geometry, RecordLengthAndUserCount) {
  struct Case {
    std::uint64_t conference_bytes;
    std::uint64_t user_bytes;
    float record_length;
    float user_count;
  };
  for (const Case& c :
       {Case{1500, 8800, 880, 10}, Case{1500, 9000, 880, 10}, Case{1500, 879, 880, 0},
        Case{150, 871 * 3, 871, 3}, Case{100, 871, 870.66669f, 1}, Case{75, 2000, 870.5f, 2}}) {
    UserFileGeometry g = measure_user_file_geometry(c.conference_bytes);
    EXPECT_EQ(g.record_length, c.record_length) << c.conference_bytes;
    EXPECT_EQ(count_user_records(c.user_bytes, g.record_length), c.user_count) << c.user_bytes;
  }
  EXPECT_FLOAT_EQ(measure_user_file_geometry(1500).conference_count, 10);
}

TEST(Positions, WholeFractionalAndHalfRecordLengths) {
  struct Case {
    double record;
    float record_length;
    double field;
    std::uint64_t one_based_byte;
  };
  for (const Case& c :
       {Case{1, 880, kUserNameField, 885}, Case{1, 880, kStateField, 1140},
        Case{1, 880, kMemo2Field, 1257}, Case{2, 880, kUserNameField, 1765},
        // 870 2/3 in single precision: 875.66669 is byte 876.
        Case{1, 870.66669f, kUserNameField, 876},
        // 870.5: 875.5 goes to the even 876, 1746 exactly, 2616.5 to the even 2616.
        Case{1, 870.5f, kUserNameField, 876}, Case{2, 870.5f, kUserNameField, 1746},
        Case{3, 870.5f, kUserNameField, 2616}, Case{1, 238, kNodeCallerNameField, 254},
        Case{1, 238, kNodeCallerPlaceField, 280}, Case{3, 238, kNodeCallerNameField, 730},
        Case{1.5f, 238, kNodeCallerNameField, 373}, Case{0, 238, kNodeCallerPlaceField, 42}}) {
    BytePosition at = byte_position(field_position(c.record, c.record_length, c.field));
    EXPECT_FALSE(at.bad);
    EXPECT_EQ(at.offset + 1, c.one_based_byte) << c.record << " " << c.record_length;
  }
}

TEST(Positions, RoundingTiesToEvenAndRefusingZero) {
  EXPECT_EQ(byte_position(875.5).offset + 1, 876u);
  EXPECT_EQ(byte_position(876.5).offset + 1, 876u);
  EXPECT_EQ(byte_position(0.6).offset + 1, 1u);
  EXPECT_TRUE(byte_position(0.5).bad);
  EXPECT_TRUE(byte_position(0).bad);
  EXPECT_TRUE(byte_position(-222).bad);
  EXPECT_TRUE(byte_position(-INFINITY).bad);
  EXPECT_TRUE(byte_position(NAN).bad);
  EXPECT_TRUE(byte_position(INFINITY).beyond);
  EXPECT_TRUE(byte_position(1e30).beyond);
}

TEST(Positions, SinglePrecisionBelowTheLimitDoublePrecisionBeyond) {
  // 16,777,217 is no single: stored below the limit it would be 16,777,216.
  EXPECT_EQ(next_position(16777215.0), 16777216.0);
  EXPECT_EQ(next_position(16777216.0), 16777217.0);
  EXPECT_EQ(field_position(100000, 880, kUserNameField), 88000005.0);
  EXPECT_EQ(field_position(19065, 880, kStateField), 16777460.0);
}

// From 2^53 on a double holds only every second whole number: positions there
// are whole-number arithmetic, exact up to the furthest offset; one that
// cannot be exact is a bad record number.
TEST(Positions, ExactPastTwoToThe53) {
  const std::uint64_t two_53 = std::uint64_t{1} << 53;
  struct Case {
    double record;
    float record_length;
    double field;
    std::uint64_t one_based_byte;
  };
  for (const Case& c : {Case{1, 9007199254740992.0f, kUserNameField, two_53 + 5},
                        Case{2, 4503599627370496.0f, kStateField, two_53 + 260},
                        Case{3, 4503599627370496.0f, kMemo2Field, 3 * (two_53 / 2) + 377},
                        Case{1e15, 880, kUserNameField, 880000000000000005u}}) {
    Position position = field_position(c.record, c.record_length, c.field);
    BytePosition at = byte_position(position);
    ASSERT_FALSE(at.bad) << c.record;
    EXPECT_EQ(at.offset + 1, c.one_based_byte) << c.record;
    // The bytes after it follow one by one.
    for (std::uint64_t step = 1; step <= 3; ++step) {
      position = next_position(position);
      EXPECT_EQ(byte_position(position).offset + 1, c.one_based_byte + step) << c.record;
    }
  }
  // More bits than a position holds: 2^62 + 1/4, and (2^53 - 1) * 870.25,
  // which lies below 2^63.
  EXPECT_TRUE(byte_position(field_position(1, 4611686018427387904.0f, 0.25)).bad);
  EXPECT_TRUE(byte_position(field_position(9007199254740991.0, 870.25f, 0)).bad);
  // Fractions that are exact stay as they are, and round ties to even.
  EXPECT_EQ(byte_position(field_position(1, 9007199254740992.0f, 4.5)).offset + 1, two_53 + 4);
  // Past any offset a file has: read as nothing, as before.
  EXPECT_TRUE(byte_position(field_position(1e30f, 238, kNodeCallerNameField)).beyond);
}

// Where the record number, the record length and the field are whole, the
// integers give the position the rule gives, and each of the 300 positions
// after it is one more: at the 16,777,216 edge, past 2^53, at the largest
// whole numbers taken. Anything else is left to the rule.
TEST(Positions, WholeNumbersInIntegersAgreeWithTheRule) {
  struct Case {
    double record;
    float record_length;
    double field;
    bool in_integers;
  };
  const double two_31 = 2147483648.0;
  const double two_32 = 4294967296.0;
  for (const Case& c : {
           Case{1, 880, kUserNameField, true},
           Case{100000, 880, kMemo2Field, true},
           // 16,777,205: the field runs across the edge.
           Case{19065, 880, kUserNameField, true},
           // 16383 * 1024 + 1024 is 16,777,216 itself.
           Case{16383, 1024, 1024, true},
           // (2^31 + 1) * (2^22 + 3) + 5 lies past 2^53 and is odd.
           Case{two_31 + 1, 4194307, kUserNameField, true},
           Case{two_32 - 1, 16777215, kMemo2Field, true},
           Case{0, 238, kNodeCallerPlaceField, true},
           // A fraction anywhere, a record from 2^32 on, a length from 2^24
           // on, a negative record, not a number, and position 0.
           Case{1, 870.5f, kUserNameField, false},
           Case{1, 870.66669f, kUserNameField, false},
           Case{1.5, 238, kNodeCallerNameField, false},
           Case{1, 880, 4.5, false},
           Case{two_32, 880, kUserNameField, false},
           Case{1, 16777216, kUserNameField, false},
           Case{-1, 880, kUserNameField, false},
           Case{NAN, 880, kUserNameField, false},
           Case{0, 880, 0, false},
       }) {
    std::uint64_t offset = 0;
    bool whole = whole_field_offset(record_start(c.record, c.record_length), c.field, &offset);
    ASSERT_EQ(whole, c.in_integers) << c.record << " " << c.record_length << " " << c.field;
    if (!whole) continue;
    Position position = field_position(c.record, c.record_length, c.field);
    for (std::uint64_t step = 0; step <= 300; ++step) {
      BytePosition at = byte_position(position);
      ASSERT_FALSE(at.bad || at.beyond) << c.record;
      ASSERT_EQ(at.offset, offset + step) << c.record << " " << c.record_length << " step " << step;
      position = next_position(position);
    }
  }
}

// A scan's records: 1 up to the user count, each starting where
// record_start puts it, whole lengths and fractional ones alike.
TEST(ScanRecordsOfAFile, StartWhereTheRuleStartsThem) {
  const double two_32 = 4294967296.0;
  for (float length : {880.0f, 870.5f, 870.66669f, 16777215.0f, 16777216.0f}) {
    UserFileGeometry geometry;
    geometry.record_length = length;
    geometry.user_count = 1;
    ScanRecords records(geometry);
    for (double record : {1.0, 2.0, 19065.0, two_32 - 1, two_32, two_32 + 1}) {
      RecordStart expected = record_start(record, length);
      RecordStart got = records.start_of(static_cast<std::uint64_t>(record));
      EXPECT_EQ(got.record, expected.record) << length << " " << record;
      EXPECT_EQ(got.record_length, expected.record_length) << length << " " << record;
      EXPECT_EQ(got.whole, expected.whole) << length << " " << record;
      EXPECT_EQ(got.offset, expected.offset) << length << " " << record;
    }
  }
  struct Count {
    float users;
    std::uint64_t last;
  };
  for (const Count& c : {Count{0, 0}, Count{-1, 0}, Count{NAN, 0}, Count{1, 1}, Count{19000, 19000},
                         Count{16777216.0f, 16777216}, Count{1e30f, std::uint64_t{1} << 62}}) {
    UserFileGeometry geometry;
    geometry.user_count = c.users;
    EXPECT_EQ(ScanRecords(geometry).last, c.last) << c.users;
  }
}

class Fields : public ::testing::Test {
 protected:
  Fields() : console(host.terminal), context(testing::context_for(host, console)) {}
  ByteFile open(const std::string& bytes) {
    host.files.put("BBS/f", bytes);
    return ByteFile::open(context, "BBS\\f", Site::UserFile, ByteAccess::Update);
  }
  FakeHost host;
  StreamConsole console;
  RunContext context;
};

// Records of 10 bytes: the name's length byte is the record's fifth, at
// 10 * record + 4.
TEST_F(Fields, ReadTheLengthByteAndThatManyCharacters) {
  struct Case {
    const char* what;
    std::string bytes;
    double record;
    std::string field;
  };
  const std::string xxxx(4, 'x');
  const Case cases[] = {
      {"three characters", xxxx + "\x03" + "abc" + std::string(12, 'x'), 0, "abc"},
      {"a length byte beyond the end", "abc", 1, ""},
      {"characters beyond the end read as code 0", xxxx + "\x03" + "A", 0, std::string("A\0\0", 3)},
      {"a length of 255", xxxx + "\xff" + std::string(255, 'n') + "tail", 0, std::string(255, 'n')},
  };
  for (const Case& c : cases) {
    ByteFile file = open(c.bytes);
    EXPECT_EQ(read_length_prefixed_field(file, c.record, 10, kUserNameField), c.field) << c.what;
  }
}

TEST_F(Fields, AFieldCostsTwoReads) {
  std::string bytes(4, 'x');
  bytes += '\x05';
  bytes += "hello";
  ByteFile file = open(bytes);
  int before = host.files.reads();
  read_length_prefixed_field(file, 0, 10, kUserNameField);
  EXPECT_EQ(host.files.reads() - before, 2);
}

TEST_F(Fields, WritingAShorterTextLeavesTheOldTailBehindTheNewLength) {
  std::string bytes = "0123\x04WXYZ9";
  ByteFile file = open(bytes);
  write_length_prefixed_field(file, 0, 10, kUserNameField, "AM");
  EXPECT_EQ(host.files.contents("BBS/f"),
            "0123\x02"
            "AMYZ9");
  EXPECT_EQ(read_length_prefixed_field(file, 0, 10, kUserNameField), "AM");
}

TEST_F(Fields, AnEmptyTextWritesOnlyTheLengthByte) {
  ByteFile file = open(
      "0123\x02"
      "AMx");
  write_length_prefixed_field(file, 0, 10, kUserNameField, "");
  EXPECT_EQ(host.files.contents("BBS/f"), std::string("0123\0AMx", 8));
}

TEST_F(Fields, ATextOfMoreThan255CharactersIsAnIllegalFunctionCall) {
  ByteFile file = open("0123456789");
  try {
    write_length_prefixed_field(file, 0, 10, kUserNameField, std::string(256, 'x'));
    FAIL() << "no stop";
  } catch (const RunEnded& ended) {
    EXPECT_EQ(ended.status, kExitUnforeseenFailure);
  }
  EXPECT_EQ(host.files.contents("BBS/f"), "0123456789");
  EXPECT_NE(host.terminal.written.find("Illegal function call in module TARVENDO at address "
                                       "0004:0006"),
            std::string::npos);
}

TEST_F(Fields, ANegativeRecordIsABadRecordNumber) {
  ByteFile file = open("0123456789");
  EXPECT_THROW(read_length_prefixed_field(file, -1, 238, kNodeCallerNameField), RunEnded);
  EXPECT_NE(host.terminal.written.find("Bad record number"), std::string::npos);
}

}  // namespace
}  // namespace bbs
