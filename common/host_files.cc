#include "host_files.h"

#include <bit>
#include <cmath>
#include <limits>
#include <vector>

#include "single.h"

namespace bbs {

namespace {

constexpr std::size_t kLongestField = 255;

// A sum this far from 0 lies outside every file however it was rounded (past
// the furthest position, or below the first), so it need not be exact. Nearer,
// a sum that is not exact is a bad record number.
constexpr Position kSurelyBeyond = 2 * kFurthestPosition;  // 2^63

constexpr Position kNotExact = std::numeric_limits<Position>::quiet_NaN();

// The bits from the highest set one to the lowest.
int significant_bits(double value) {
  if (value == 0 || !std::isfinite(value)) return 0;
  int exponent = 0;
  double mantissa = std::frexp(std::fabs(value), &exponent);
  auto bits = static_cast<std::uint64_t>(std::ldexp(mantissa, 53));
  return 53 - std::countr_zero(bits);
}

// a + b, or not a number when the sum is not exact (the rounding error of
// the sum, found without rounding, is not 0).
Position exact_sum(Position a, Position b) {
  Position sum = a + b;
  Position b_part = sum - a;
  Position a_part = sum - b_part;
  if ((a - a_part) + (b - b_part) != 0) return kNotExact;
  return sum;
}

}  // namespace

UserFileGeometry measure_user_file_geometry(std::uint64_t conference_file_size) {
  UserFileGeometry geometry;
  double conferences = static_cast<double>(conference_file_size) / kConferenceRecordLength;
  geometry.conference_count = to_single(conferences);
  geometry.record_length = to_single(kUserRecordBaseLength + conferences);
  return geometry;
}

float count_user_records(std::uint64_t user_file_size, float record_length) {
  return to_single(std::floor(static_cast<double>(user_file_size) / record_length));
}

double status_field(const RunContext& context) {
  return context.field_selector == FieldSelector::State ? kStateField : kMemo2Field;
}

Position field_position(double record, double record_length, double field) {
  double in_single_range = record * record_length + field;
  if (std::fabs(in_single_range) < kSinglePositionLimit) return to_single(in_single_range);
  Position product = static_cast<Position>(record) * record_length;
  bool product_exact = significant_bits(record) + significant_bits(record_length) <=
                       std::numeric_limits<Position>::digits;
  Position position = product_exact ? exact_sum(product, field) : kNotExact;
  if (std::isnan(position) && std::fabs(product + field) >= kSurelyBeyond) return product + field;
  return position;
}

Position next_position(Position position) {
  if (std::fabs(position) < kSinglePositionLimit)
    return to_single(static_cast<double>(position) + 1);
  Position next = exact_sum(position, 1);
  if (std::isnan(next) && std::fabs(position) >= kSurelyBeyond) return position + 1;
  return next;
}

namespace {

// The rule itself: each position rounded on its own.
std::string read_by_rounding(ByteSource& file, double record, double record_length, double field) {
  Position position = field_position(record, record_length, field);
  std::uint8_t length = file.read_byte(position);
  if (length == 0) return "";
  std::string text(length, '\0');
  auto* bytes = reinterpret_cast<std::uint8_t*>(text.data());
  if (std::floor(position) == position) {
    // From a whole position each next one is exactly one more, in single
    // precision below its limit as exactly above it: the characters are
    // the bytes in a row after the length byte.
    file.read_run(position + 1, length, bytes);
    return text;
  }
  std::vector<Position> positions(length);
  for (Position& p : positions) p = position = next_position(position);
  file.read_bytes(positions.data(), positions.size(), bytes);
  return text;
}

}  // namespace

std::string_view read_rounded_field(ByteSource& file, const RecordStart& start, double field,
                                    std::string* buffer) {
  *buffer = read_by_rounding(file, start.record, start.record_length, field);
  return *buffer;
}

std::string read_length_prefixed_field(ByteSource& file, double record, double record_length,
                                       double field) {
  std::string buffer;
  return std::string(
      read_length_prefixed_field(file, record_start(record, record_length), field, &buffer));
}

void hold_length_prefixed_field(ByteFile& file, double record, double record_length, double field,
                                std::chrono::milliseconds wait) {
  file.hold(field_position(record, record_length, field), 1 + kLongestField, wait);
}

void write_length_prefixed_field(ByteFile& file, double record, double record_length, double field,
                                 std::string_view text) {
  if (text.size() > kLongestField) file.fail(Failure::IllegalFunctionCall, Step::Write);
  Position position = field_position(record, record_length, field);
  std::vector<Position> positions{position};
  std::vector<std::uint8_t> bytes{static_cast<std::uint8_t>(text.size())};
  for (char c : text) {
    positions.push_back(position = next_position(position));
    bytes.push_back(static_cast<std::uint8_t>(c));
  }
  file.write_bytes(positions.data(), bytes.data(), bytes.size());
}

}  // namespace bbs
