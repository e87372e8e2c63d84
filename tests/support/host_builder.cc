/*
 * Turns a line-based description into the byte images of three binary files and writes them into a
 * home directory on disk. Parsing fills a HostDescription; each image then starts as filler bytes
 * and has its length-prefixed fields laid over them at offsets from field_offsets. The user record
 * length follows from the size of the conference file, so both images must come from the same
 * description. When that length is fractional, offsets go through single-precision rounding, which
 * decides the byte each character lands on.
 */
#include "host_builder.h"

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace bbs::testing {

namespace {

// An escape needs all four characters, so a cut-off "\x4" at the end of a field stays as it is
// written.
std::string unescaped(const std::string& field) {
  std::string out;
  for (std::size_t i = 0; i < field.size(); ++i) {
    if (field.compare(i, 2, "\\x") == 0 && i + 3 < field.size()) {
      out += static_cast<char>(std::strtol(field.substr(i + 2, 2).c_str(), nullptr, 16));
      // The loop's own step adds the fourth: "\x41B" goes from index 0 to 4 and gives "AB".
      i += 3;
    } else {
      out += field[i];
    }
  }
  return out;
}

std::vector<std::string> split(const std::string& text, char separator) {
  std::vector<std::string> parts;
  std::string part;
  std::istringstream in(text);
  while (std::getline(in, part, separator)) parts.push_back(part);
  // getline reports no empty part after a final separator, so "a|b|" would give two parts; this
  // adds the third. An empty text still gives none.
  if (!text.empty() && text.back() == separator) parts.emplace_back();
  return parts;
}

// Below this a single-precision number holds every whole position.
constexpr double kSingleWhole = 16777216.0;

// The position as the host stores it.
double stored(double position) {
  // The cast to float drops the digits that single precision can't hold. From kSingleWhole up the
  // position is kept in double, where adding 1 still moves it on.
  return position < kSingleWhole ? static_cast<double>(static_cast<float>(position)) : position;
}

// The 0-based offset of a fractional 1-based position: to the nearest whole
// byte, and from exactly halfway to the even one.
std::uint64_t nearest_byte(double position) {
  double whole = std::floor(position);
  double rest = position - whole;
  bool odd = std::fmod(whole, 2) != 0;
  // Position 875.5 has an odd whole part and goes up to 876, while 876.5 stays at 876, so both
  // give offset 875.
  if (rest > 0.5 || (rest == 0.5 && odd)) whole += 1;
  return static_cast<std::uint64_t>(whole) - 1;
}

// Writes a length-prefixed field where the readers look for it.
void place_field(std::string& bytes, std::uint64_t record, float record_length, int field_at,
                 const std::string& text) {
  std::vector<std::uint64_t> offsets =
      field_offsets(record, record_length, field_at, 1 + text.size());
  // The length byte comes first, which is why the offsets are asked for 1 + text.size() bytes.
  std::string field = static_cast<char>(text.size()) + text;
  for (std::size_t i = 0; i < field.size(); ++i) {
    // A field may reach past the end when the user file was made shorter; the image grows here and
    // user_file cuts it back.
    if (bytes.size() <= offsets[i]) bytes.resize(offsets[i] + 1, '\0');
    bytes[offsets[i]] = field[i];
  }
}

std::string filled(std::uint64_t size) {
  std::string bytes(size, '\0');
  for (std::uint64_t i = 0; i < size; ++i) bytes[i] = static_cast<char>(filler_byte(i));
  return bytes;
}

bool write_file(const std::string& path, const std::string& bytes, std::string* error) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (out) return true;
  *error = "cannot write " + path;
  return false;
}

}  // namespace

// The values run from 0x80 to 0xDF and then repeat, so offset 100 gets 0x84.
std::uint8_t filler_byte(std::uint64_t offset) {
  // Never 0, so that no stray field of ours reads as empty by accident.
  return static_cast<std::uint8_t>(0x80 + offset % 96);
}

float user_record_length(std::uint64_t conference_bytes) {
  return static_cast<float>(870.0 + static_cast<double>(conference_bytes) / 150.0);
}

std::vector<std::uint64_t> field_offsets(std::uint64_t record, float record_length, int field_at,
                                         std::size_t count) {
  std::vector<std::uint64_t> offsets;
  if (record_length == std::floor(record_length)) {
    // With length 880, the field at position 5 of record 1 starts at 880 + 5 - 1 = 884.
    std::uint64_t first = record * static_cast<std::uint64_t>(record_length) + field_at - 1;
    for (std::size_t i = 0; i < count; ++i) offsets.push_back(first + i);
    return offsets;
  }
  // Rounding happens once here and again after each step, so small errors carry along the field.
  // For 100 conference bytes the length is about 870.67: position 5 of record 1 is about 875.67,
  // nearest to 876, offset 875.
  double position = stored(static_cast<double>(record) * record_length + field_at);
  for (std::size_t i = 0; i < count; ++i) {
    offsets.push_back(nearest_byte(position));
    position = stored(position + 1);
  }
  return offsets;
}

HostDescription parse_description(const std::string& text) {
  HostDescription host;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty() || line[0] == '#') continue;
    std::size_t space = line.find(' ');
    std::string word = line.substr(0, space);
    std::string rest = space == std::string::npos ? "" : line.substr(space + 1);
    std::vector<std::string> fields = split(rest, '|');
    // Fields left out become empty strings, so the indexing below holds for a short line.
    fields.resize(3);
    if (word == "conferences") {
      host.conference_bytes = std::stoull(rest) * 150;
    } else if (word == "conference-bytes") {
      host.conference_bytes = std::stoull(rest);
    } else if (word == "user") {
      // Splitting comes before unescaping, so a "|" inside a field can be written as \x7C.
      host.users.push_back({unescaped(fields[0]), unescaped(fields[1]), unescaped(fields[2])});
    } else if (word == "node") {
      host.nodes.push_back({std::stoi(fields[0]), unescaped(fields[1]), unescaped(fields[2])});
    } else if (word == "user-file-bytes") {
      host.user_file_adjust = std::stoll(rest);
    }
  }
  return host;
}

std::string conference_file(const HostDescription& host) {
  return filled(host.conference_bytes);
}

std::string user_file(const HostDescription& host) {
  float length = user_record_length(host.conference_bytes);
  // Record 0 and the users' records; a file of whole records.
  auto size =
      static_cast<std::int64_t>(std::ceil(length * static_cast<double>(host.users.size() + 1)));
  // The adjustment can take away more than there is; the size then stops at 0.
  size = std::max<std::int64_t>(0, size + host.user_file_adjust);
  std::string bytes = filled(static_cast<std::uint64_t>(size));
  for (std::size_t i = 0; i < host.users.size(); ++i) {
    // Record 0 belongs to no user and keeps its filler.
    std::uint64_t record = i + 1;
    place_field(bytes, record, length, kUserNameAt, host.users[i].name);
    place_field(bytes, record, length, kStateAt, host.users[i].state);
    place_field(bytes, record, length, kMemo2At, host.users[i].memo2);
  }
  // Fields placed past the adjusted end have lengthened the image; without this cut a negative
  // adjustment would be lost.
  bytes.resize(static_cast<std::uint64_t>(size));
  return bytes;
}

std::string node_file(const HostDescription& host) {
  int last = 0;
  for (const NodeEntry& node : host.nodes) last = std::max(last, node.node);
  // Records count from 0, so a highest node of 3 needs 4 * 238 = 952 bytes.
  std::string bytes = filled(static_cast<std::uint64_t>((last + 1) * kNodeRecordBytes));
  for (const NodeEntry& node : host.nodes) {
    if (node.node < 0) continue;  // lies before the file: no place for it
    auto record = static_cast<std::uint64_t>(node.node);
    place_field(bytes, record, kNodeRecordBytes, kNodeNameAt, node.name);
    place_field(bytes, record, kNodeRecordBytes, kNodePlaceAt, node.place);
  }
  return bytes;
}

bool write_host_home(const std::string& home, const HostDescription& host, std::string* error) {
  std::error_code ignored;  // a folder already there is as good
  std::filesystem::create_directory(home, ignored);
  std::filesystem::create_directory(home + "/Data", ignored);
  // The first failure ends the chain, so `error` names that file and the later ones are not
  // written. Without nodes, the node file is not written at all.
  return write_file(home + "/ConfDesc.dat", conference_file(host), error) &&
         write_file(home + "/Data/AllUsers.dat", user_file(host), error) &&
         (host.nodes.empty() || write_file(home + "/NodeInfo.dat", node_file(host), error));
}

}  // namespace bbs::testing
