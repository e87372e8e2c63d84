// Where the length-prefixed fields take their bytes from: the host file
// itself, one access per field, or the blocks of it that a scan holds.
// Positions are 1-based reals, each rounded on its own; bytes at or beyond
// the end of the file read as 0.
#pragma once

#include <cstddef>
#include <cstdint>

namespace bbs {

class ByteSource {
 public:
  virtual ~ByteSource() = default;
  virtual std::uint8_t read_byte(double position) = 0;
  // The bytes at the given positions.
  virtual void read_bytes(const double* positions, std::size_t count, std::uint8_t* bytes) = 0;
  // The byte at `first` and the count - 1 bytes after it.
  virtual void read_run(double first, std::size_t count, std::uint8_t* bytes) = 0;
};

}  // namespace bbs
