#include "host_builder.h"

#include <sys/stat.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "byte_file.h"
#include "host_files.h"

namespace bbs::testing {

namespace {

std::string unescaped(const std::string& field) {
  std::string out;
  for (std::size_t i = 0; i < field.size(); ++i) {
    if (field.compare(i, 2, "\\x") == 0 && i + 3 < field.size()) {
      out += static_cast<char>(std::strtol(field.substr(i + 2, 2).c_str(), nullptr, 16));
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
  if (!text.empty() && text.back() == separator) parts.emplace_back();
  return parts;
}

// Writes a length-prefixed field where the readers look for it.
void place_field(std::string& bytes, double record, double record_length, double field,
                 const std::string& text) {
  double position = field_position(record, record_length, field);
  auto put = [&](double at, char c) {
    BytePosition where = byte_position(at);
    if (where.bad || where.beyond) return;
    if (bytes.size() <= where.offset) bytes.resize(where.offset + 1, '\0');
    bytes[where.offset] = c;
  };
  put(position, static_cast<char>(text.size()));
  for (char c : text) {
    position = next_position(position);
    put(position, c);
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

std::uint8_t filler_byte(std::uint64_t offset) {
  // Never 0, so that no stray field of ours reads as empty by accident.
  return static_cast<std::uint8_t>(0x80 + offset % 96);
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
    fields.resize(3);
    if (word == "conferences") {
      host.conference_bytes = std::stoull(rest) * 150;
    } else if (word == "conference-bytes") {
      host.conference_bytes = std::stoull(rest);
    } else if (word == "user") {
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
  double length = measure_record_length(host.conference_bytes).record_length;
  // Record 0 and the users' records; a file of whole records.
  auto size =
      static_cast<std::int64_t>(std::ceil(length * static_cast<double>(host.users.size() + 1)));
  size = std::max<std::int64_t>(0, size + host.user_file_adjust);
  std::string bytes = filled(static_cast<std::uint64_t>(size));
  for (std::size_t i = 0; i < host.users.size(); ++i) {
    double record = static_cast<double>(i + 1);
    place_field(bytes, record, length, UserNameField, host.users[i].name);
    place_field(bytes, record, length, StateField, host.users[i].state);
    place_field(bytes, record, length, Memo2Field, host.users[i].memo2);
  }
  bytes.resize(static_cast<std::uint64_t>(size));
  return bytes;
}

std::string node_file(const HostDescription& host) {
  int last = 0;
  for (const NodeEntry& node : host.nodes) last = std::max(last, node.node);
  std::string bytes = filled(static_cast<std::uint64_t>((last + 1) * NodeRecordLength));
  for (const NodeEntry& node : host.nodes) {
    place_field(bytes, node.node, NodeRecordLength, NodeCallerNameField, node.name);
    place_field(bytes, node.node, NodeRecordLength, NodeCallerPlaceField, node.place);
  }
  return bytes;
}

bool write_host_home(const std::string& home, const HostDescription& host, std::string* error) {
  ::mkdir(home.c_str(), 0777);
  ::mkdir((home + "/Data").c_str(), 0777);
  return write_file(home + "/ConfDesc.dat", conference_file(host), error) &&
         write_file(home + "/Data/AllUsers.dat", user_file(host), error) &&
         (host.nodes.empty() || write_file(home + "/NodeInfo.dat", node_file(host), error));
}

}  // namespace bbs::testing
