// The host BBS's files of fixed-length records: the geometry of the user
// file, the positions of the fields in use, and the length-prefixed text
// field with its reader and writer.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>

#include "byte_file.h"
#include "run_context.h"

namespace bbs {

constexpr double kConferenceRecordLength = 150;
constexpr double kUserRecordBaseLength = 870;
constexpr double kNodeRecordLength = 238;

constexpr double kUserNameField = 5;
constexpr double kStateField = 260;
constexpr double kMemo2Field = 377;
constexpr double kNodeCallerNameField = 16;
constexpr double kNodeCallerPlaceField = 42;

// Single precision holds every whole position up to here; beyond it,
// positions are formed in double precision so that large user files work.
constexpr double kSinglePositionLimit = 16777216.0;

struct UserFileGeometry {
  float conference_count = 0;
  float record_length = kUserRecordBaseLength;
  float user_count = 0;
};

// What the conference file's size gives: size / 150 conferences and a record
// length of 870 + size / 150, not rounded to a whole number. The user count
// is left to count_user_records.
UserFileGeometry measure_user_file_geometry(std::uint64_t conference_file_size);
// The integer part of size / record length.
float count_user_records(std::uint64_t user_file_size, float record_length);

// The status field in use.
double status_field(const RunContext& context);

// The 1-based position of a field's length byte, r * L + P, stored in single
// precision; beyond the single limit it is kept exact, and one that cannot
// be (a fraction past what the format holds) is not a number: a bad record
// number. Twice as far as the furthest position a file has, it need not be
// exact: it lies outside every file either way.
Position field_position(double record, double record_length, double field);
// The position after p, stored the same way.
Position next_position(Position position);
// Where a record's fields begin, worked out once per record. When the record
// number and the record length are whole numbers small enough, r * L is
// taken exactly in integers: for a whole field position P the rule above
// then gives the whole position r * L + P, and each next one is one more.
// Otherwise (a record length with a fraction) each field is left to the
// rule, which rounds.
struct RecordStart {
  double record = 0;
  double record_length = 0;
  bool whole = false;
  std::uint64_t offset = 0;  // r * L, when whole
};

// Whole numbers of the layer that integer arithmetic takes exactly: with a
// record below 2^32, a record length and a field below 2^24, r * L + P is
// below 2^57, so the 64-bit significand of a position holds it and its
// product, and single precision holds it wherever it is below 2^24. Worked
// out here, in the header, for every record of a scan: the compiler folds
// the test of a constant field away.
constexpr double kWholeRecords = 4294967296.0;  // 2^32
constexpr double kWholeLengths = 16777216.0;    // 2^24

inline bool whole_below(double value, double limit, std::uint64_t* whole) {
  if (!(value >= 0 && value < limit)) return false;  // not a number fails too
  auto integer = static_cast<std::int64_t>(value);   // the signed conversion is one instruction
  *whole = static_cast<std::uint64_t>(integer);
  return static_cast<double>(integer) == value;
}

inline RecordStart record_start(double record, double record_length) {
  RecordStart start{record, record_length};
  std::uint64_t r = 0;
  std::uint64_t length = 0;
  if (whole_below(record, kWholeRecords, &r) &&
      whole_below(record_length, kWholeLengths, &length)) {
    start.whole = true;
    start.offset = r * length;
  }
  return start;
}

// The records of a scan, 1 up to the user count, and where each begins, as
// record_start gives it: the record length judged once, the records counted
// in integers.
struct ScanRecords {
  explicit ScanRecords(const UserFileGeometry& geometry) : record_length(geometry.record_length) {
    whole = whole_below(record_length, kWholeLengths, &whole_length);
    float count = geometry.user_count;
    // No file holds 2^62 records; the bound keeps the conversion defined.
    if (count >= 1) last = count < 0x1p62f ? static_cast<std::uint64_t>(count) : 1ull << 62;
  }
  RecordStart start_of(std::uint64_t record) const {
    RecordStart start{static_cast<double>(record), record_length};
    if (whole && record < (1ull << 32)) {
      start.whole = true;
      start.offset = record * whole_length;
    }
    return start;
  }
  std::uint64_t last = 0;  // 0: no record
  double record_length = 0;
  bool whole = false;              // the record length is a whole number
  std::uint64_t whole_length = 0;  // the record length, when whole
};

// A field's position, judged once: a scan judges its fields before the
// first record.
struct FieldPosition {
  explicit FieldPosition(double position) : position(position) {
    whole = whole_below(position, kWholeLengths, &whole_position);
  }
  double position = 0;
  bool whole = false;
  std::uint64_t whole_position = 0;  // the position, when whole
};

// The 0-based offset of the field's length byte when the integers give it;
// false when the rule must round or the position is 0 (a bad record number,
// which the rule stops at).
inline bool whole_field_offset(const RecordStart& start, const FieldPosition& field,
                               std::uint64_t* offset) {
  if (!start.whole || !field.whole || start.offset + field.whole_position == 0) return false;
  *offset = start.offset + field.whole_position - 1;
  return true;
}
inline bool whole_field_offset(const RecordStart& start, double field, std::uint64_t* offset) {
  return whole_field_offset(start, FieldPosition(field), offset);
}

// The field, read into `buffer`, whose storage is used again, or a view of the
// source's memory, valid until its next read: a scan then allocates and
// copies nothing per record.
std::string_view read_rounded_field(ByteSource& file, const RecordStart& start, double field,
                                    std::string* buffer);
// A template, so that a scan's block reader is called without a virtual
// call and its view of the block taken inline.
template <typename Source>
std::string_view read_length_prefixed_field(Source& file, const RecordStart& start, double field,
                                            std::string* buffer) {
  if (std::uint64_t offset = 0; whole_field_offset(start, field, &offset))
    return file.field_at(offset, buffer);
  return read_rounded_field(file, start, field, buffer);
}
std::string read_length_prefixed_field(ByteSource& file, double record, double record_length,
                                       double field);
void write_length_prefixed_field(ByteFile& file, double record, double record_length, double field,
                                 std::string_view text);
// Holds the field's length byte and the most letters it can count against
// every other run's hold, as ByteFile::hold says.
void hold_length_prefixed_field(ByteFile& file, double record, double record_length, double field,
                                std::chrono::milliseconds wait);

}  // namespace bbs
