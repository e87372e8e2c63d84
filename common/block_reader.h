// A scan's view of a host file: aligned blocks, each read in one call, and
// every field taken from the block in memory. A block lives only as long as
// the reader; what must be current (a status about to be written back) is
// read from the file itself.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "byte_file.h"
#include "byte_source.h"

namespace bbs {

class BlockReader final : public ByteSource {
 public:
  // Some 600 records of the usual length: a file on a network share costs
  // a round trip per block instead of two per field, and its clients serve
  // a read of this size in one. Twice as large, a block and the system's
  // copy of it no longer stay in a processor's own cache while its records
  // are read: a local scan then costs more than the round trips it saves.
  static constexpr std::size_t kBlockBytes = 512 * 1024;
  // The first block: a caller near the start of the file is found without
  // the whole large block. Each next block is twice as large, up to the
  // largest; all begin on a multiple of this size.
  static constexpr std::size_t kFirstBlockBytes = 128 * 1024;

  // Blocks of at most `largest_block_bytes`, or of what the platform allows
  // when that is less.
  explicit BlockReader(ByteFile& file, std::size_t largest_block_bytes = kBlockBytes);

  std::uint8_t read_byte(Position position) override;
  void read_bytes(const Position* positions, std::size_t count, std::uint8_t* bytes) override;
  void read_run(Position first, std::size_t count, std::uint8_t* bytes) override;
  void read_span(std::uint64_t offset, std::size_t count, std::uint8_t* bytes) override;
  // A view of the block when it holds the whole field, valid until the next
  // read, which may read another block into the same storage.
  std::string_view field_at(std::uint64_t offset, std::string* buffer) override {
    if (block_has_field(offset)) return field_in_block(offset);
    return ByteSource::field_at(offset, buffer);
  }
  // Whether the block holds the length byte at `offset` and its characters:
  // reading them then leaves every view of the block valid.
  bool block_has_field(std::uint64_t offset) const {
    return in_block(offset) && in_block(offset + block_byte(offset));
  }
  // The field that block_has_field finds in the block, seen there.
  std::string_view field_in_block(std::uint64_t offset) const {
    return {reinterpret_cast<const char*>(block_.bytes + (offset + 1 - base_)), block_byte(offset)};
  }

  // Reads the `count` bytes from `first` on into the block in one call: a
  // record whose place is known before its fields are read.
  void load(Position first, std::size_t count);

 private:
  // The 0-based offset of a position, or the stop for a bad one.
  bool offset_of(Position position, std::uint64_t* offset);
  // Makes the block that holds `offset` the current one; false when the
  // file refuses it for another program's lock, and its fields are then
  // read from the file one by one.
  bool take_block_of(std::uint64_t offset);
  std::uint8_t block_byte(std::uint64_t offset) const { return block_.bytes[offset - base_]; }
  // One comparison: an offset below the base wraps round past every size.
  bool in_block(std::uint64_t offset) const { return offset - base_ < block_.size; }

  // Page-aligned storage: the system copies into it at full speed. Aligned
  // by hand, since not every C runtime the programs run on has an aligned
  // allocation.
  struct Buffer {
    std::size_t alignment = 4096;
    // Storage for at least `room` bytes when it must grow, which a scan's
    // growing blocks then take without a new allocation, each page taken
    // from the system only when a read first reaches it.
    void resize(std::size_t count, std::size_t room = 0);
    std::unique_ptr<std::uint8_t[]> storage;
    std::uint8_t* bytes = nullptr;  // inside storage, on a page boundary
    std::size_t size = 0;
    std::size_t capacity = 0;
  };

  ByteFile& file_;
  std::size_t largest_block_bytes_;
  std::size_t first_block_bytes_;
  std::size_t next_block_bytes_;
  // The bytes from 0-based base_ on. One buffer, read into again for each
  // block: a second one would not fit beside it in a processor's own cache.
  Buffer block_;
  std::uint64_t base_ = 0;
  bool refused_ = false;  // the block at refused_base_ was locked
  std::uint64_t refused_base_ = 0;
};

}  // namespace bbs
