// The host BBS's files of fixed-length records: the geometry of the user
// file, the positions of the fields in use, and the length-prefixed text
// field with its reader and writer.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "byte_file.h"
#include "run_context.h"

namespace bbs {

constexpr double ConferenceRecordLength = 150;
constexpr double UserRecordBaseLength = 870;
constexpr double NodeRecordLength = 238;

constexpr double UserNameField = 5;
constexpr double StateField = 260;
constexpr double Memo2Field = 377;
constexpr double NodeCallerNameField = 16;
constexpr double NodeCallerPlaceField = 42;

// Single precision holds every whole position up to here; beyond it,
// positions are formed in double precision so that large user files work.
constexpr double kSinglePositionLimit = 16777216.0;

struct UserFileGeometry {
  float conference_count = 0;
  float record_length = UserRecordBaseLength;
  float user_count = 0;
};

// 870 + size / 150, not rounded to a whole number.
UserFileGeometry measure_record_length(std::uint64_t conference_file_size);
// The integer part of size / record length.
float count_user_records(std::uint64_t user_file_size, float record_length);

// The status field in use.
double status_field(const RunContext& context);

// The 1-based position of a field's length byte, r * L + P, stored in single
// precision; beyond the single limit it is kept exact, and one that cannot
// be (a fraction past what the format holds) is not a number: a bad record
// number. Past the furthest offset any file has it need not be exact.
Position field_position(double record, double record_length, double field);
// The position after p, stored the same way.
Position next_position(Position position);

std::string read_length_prefixed_field(ByteSource& file, double record, double record_length,
                                       double field);
void write_length_prefixed_field(ByteFile& file, double record, double record_length, double field,
                                 std::string_view text);

}  // namespace bbs
