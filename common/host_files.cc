#include "host_files.h"

#include <cmath>
#include <vector>

#include "single.h"

namespace bbs {

namespace {

constexpr std::size_t kLongestField = 255;

double stored(double position) {
  return std::fabs(position) < kSinglePositionLimit ? to_single(position) : position;
}

}  // namespace

UserFileGeometry measure_record_length(std::uint64_t conference_file_size) {
  UserFileGeometry geometry;
  double conferences = static_cast<double>(conference_file_size) / ConferenceRecordLength;
  geometry.conference_count = to_single(conferences);
  geometry.record_length = to_single(UserRecordBaseLength + conferences);
  return geometry;
}

float count_user_records(std::uint64_t user_file_size, float record_length) {
  return to_single(std::floor(static_cast<double>(user_file_size) / record_length));
}

double status_field(const RunContext& context) {
  return context.field_selector == FieldSelector::State ? StateField : Memo2Field;
}

double field_position(double record, double record_length, double field) {
  return stored(record * record_length + field);
}

double next_position(double position) {
  return stored(position + 1);
}

std::string read_length_prefixed_field(ByteSource& file, double record, double record_length,
                                       double field) {
  double position = field_position(record, record_length, field);
  std::uint8_t length = file.read_byte(position);
  if (length == 0) return "";
  std::string text(length, '\0');
  auto* bytes = reinterpret_cast<std::uint8_t*>(text.data());
  if (std::floor(position) == position) {
    // From a whole position each next one is exactly one more, in single
    // precision below its limit as in double above it: the characters are
    // the bytes in a row after the length byte. A scan then costs no work
    // per character.
    file.read_run(position + 1, length, bytes);
    return text;
  }
  std::vector<double> positions(length);
  for (double& p : positions) p = position = next_position(position);
  file.read_bytes(positions.data(), positions.size(), bytes);
  return text;
}

void write_length_prefixed_field(ByteFile& file, double record, double record_length, double field,
                                 std::string_view text) {
  if (text.size() > kLongestField) file.fail(Failure::IllegalFunctionCall, Step::Write);
  double position = field_position(record, record_length, field);
  std::vector<double> positions{position};
  std::vector<std::uint8_t> bytes{static_cast<std::uint8_t>(text.size())};
  for (char c : text) {
    positions.push_back(position = next_position(position));
    bytes.push_back(static_cast<std::uint8_t>(c));
  }
  file.write_bytes(positions.data(), bytes.data(), bytes.size());
}

}  // namespace bbs
