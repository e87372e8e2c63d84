// Where the length-prefixed fields take their bytes from: the host file
// itself, one access per field, or the blocks of it that a scan holds.
// Positions are 1-based reals, each rounded on its own; bytes at or beyond
// the end of the file read as 0.
#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>

namespace bbs {

// A 1-based byte position. The extended format holds every whole number up
// to 2^64 exactly, past the furthest offset any file can have.
using Position = long double;
static_assert(std::numeric_limits<Position>::digits >= 64, "positions need a 64-bit significand");

class ByteSource {
 public:
  virtual ~ByteSource() = default;
  virtual std::uint8_t read_byte(Position position) = 0;
  // The bytes at the given positions.
  virtual void read_bytes(const Position* positions, std::size_t count, std::uint8_t* bytes) = 0;
  // The byte at `first` and the count - 1 bytes after it.
  virtual void read_run(Position first, std::size_t count, std::uint8_t* bytes) = 0;
  // The `count` bytes from 0-based `offset` on: a run whose place is known
  // as a whole number, with nothing to round.
  virtual void read_span(std::uint64_t offset, std::size_t count, std::uint8_t* bytes) = 0;
  // The length byte at 0-based `offset` and as many characters after it as
  // it says, read into `buffer`, whose storage is used again. A source that
  // holds the bytes in memory may give a view of them instead, valid until
  // its next read.
  virtual std::string_view field_at(std::uint64_t offset, std::string* buffer) {
    std::uint8_t length = 0;
    read_span(offset, 1, &length);
    buffer->resize(length);
    read_span(offset + 1, length, reinterpret_cast<std::uint8_t*>(buffer->data()));
    return *buffer;
  }
};

}  // namespace bbs
