// Builds the host BBS's files (ConfDesc.dat, AllUsers.dat, NodeInfo.dat)
// from a short description, for the tests and for the sample BBS.
//
// A description is a text of lines:
//   conferences 10          the size of ConfDesc.dat is 150 bytes each
//   conference-bytes 100    or any size at all
//   user NAME|STATE|MEMO2   one user record, fields as stored
//   node N|NAME|PLACE       the caller on node N
//   user-file-bytes +40     bytes added to (or, negative, taken from) the user file
// Blank lines and lines starting with # are ignored; in the fields, \xHH
// stands for any byte.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace bbs::testing {

struct UserEntry {
  std::string name;
  std::string state;
  std::string memo2;
};

struct NodeEntry {
  int node = 1;
  std::string name;
  std::string place;
};

struct HostDescription {
  std::uint64_t conference_bytes = 1500;  // ten conferences: records of 880 bytes
  std::vector<UserEntry> users;           // records 1, 2, ...
  std::vector<NodeEntry> nodes;
  std::int64_t user_file_adjust = 0;
};

HostDescription parse_description(const std::string& text);

// The bytes of each file. Bytes that hold no field of ours carry a fixed
// pattern, so a test sees any byte written where it should not be.
std::string conference_file(const HostDescription& host);
std::string user_file(const HostDescription& host);
std::string node_file(const HostDescription& host);

// The byte the pattern puts at a 0-based offset.
std::uint8_t filler_byte(std::uint64_t offset);

// Fields of the records, as 1-based positions within a record.
constexpr int kUserNameAt = 5;
constexpr int kStateAt = 260;
constexpr int kMemo2At = 377;
constexpr int kNodeNameAt = 16;
constexpr int kNodePlaceAt = 42;
constexpr int kNodeRecordBytes = 238;

// The length of a user record for a ConfDesc.dat of that size, 870 + size /
// 150, as the host stores it (single precision).
float user_record_length(std::uint64_t conference_bytes);

// The 0-based offsets of `count` bytes of a field in record `record`, the
// length byte first, worked out apart from the programs' own code so that a
// fault in theirs shows: a whole record length puts them in a row from
// r * L + P - 1; a fractional one steps a single-precision position by one
// and takes each to its nearest byte, a tie to the even one.
std::vector<std::uint64_t> field_offsets(std::uint64_t record, float record_length, int field_at,
                                         std::size_t count);

// Writes the three files into a home directory on disk: ConfDesc.dat and
// NodeInfo.dat in it, AllUsers.dat in its Data directory (both created).
// Returns false with `error` set when something cannot be written.
bool write_host_home(const std::string& home, const HostDescription& host, std::string* error);

}  // namespace bbs::testing
