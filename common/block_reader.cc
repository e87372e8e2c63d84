/*
 * Serves reads out of one buffer that holds a stretch of the file. A read turns its position into
 * an offset, has take_block_of bring in the block around it, and copies from there; when the file
 * refuses the block, the read goes to the file directly. Blocks double in size as the scan goes
 * on, and each new one overwrites the last.
 */
#include "block_reader.h"

#include <algorithm>
#include <cstring>

namespace bbs {

void BlockReader::Buffer::resize(std::size_t count, std::size_t room) {
  if (count > capacity) {
    std::size_t grown = std::max(count, room);
    // Not filled first: the reads write every byte that is taken.
    // The old block goes first: where memory is short (DOS) the two
    // would not fit side by side.
    storage.reset();
    storage = std::make_unique_for_overwrite<std::uint8_t[]>(grown + alignment - 1);
    auto address = reinterpret_cast<std::uintptr_t>(storage.get());
    // An address 16 past a 4096 boundary moves up by 4080; the outer remainder keeps an aligned
    // one where it is. The extra alignment - 1 bytes allocated make room for the move.
    bytes = storage.get() + (alignment - address % alignment) % alignment;
    capacity = grown;
  }
  size = count;
}

BlockReader::BlockReader(ByteFile& file, std::size_t largest_block_bytes)
    : file_(file),
      largest_block_bytes_(std::min(largest_block_bytes, file.transfer_limits().largest_read)),
      first_block_bytes_(std::min(kFirstBlockBytes, largest_block_bytes_)),
      next_block_bytes_(first_block_bytes_) {
  block_.alignment = file.transfer_limits().read_alignment;
}

bool BlockReader::offset_of(Position position, std::uint64_t* offset) {
  BytePosition at = byte_position(position);
  if (at.bad) file_.fail(Failure::BadRecordNumber, Step::Read);
  *offset = at.offset;
  // An offset beyond reach is no error: the callers hand back zeros for it.
  return !at.beyond;
}

bool BlockReader::take_block_of(std::uint64_t offset) {
  if (in_block(offset)) return true;
  // Rounding down to the first block's size, not the current one, keeps the offset inside a block
  // of any size: with 128 KiB, offset 300000 gives base 262144.
  std::uint64_t base = offset - offset % first_block_bytes_;
  // Without this, every field in a locked block would try the whole block again.
  if (refused_ && refused_base_ == base) return false;
  block_.resize(next_block_bytes_, largest_block_bytes_);
  next_block_bytes_ = std::min(2 * next_block_bytes_, largest_block_bytes_);
  if (!file_.read_block(base, block_.size, block_.bytes)) {
    // Size 0 makes in_block false for every offset, so what the failed read left is never used.
    block_.size = 0;
    refused_ = true;
    refused_base_ = base;
    return false;
  }
  base_ = base;
  return true;
}

void BlockReader::load(Position first, std::size_t count) {
  BytePosition at = byte_position(first);
  if (at.bad || at.beyond || count == 0) return;  // the reads themselves judge it
  block_.resize(count);
  base_ = at.offset;
  if (!file_.read_block(at.offset, count, block_.bytes)) block_.size = 0;
}

std::uint8_t BlockReader::read_byte(Position position) {
  std::uint8_t byte = 0;
  read_run(position, 1, &byte);
  return byte;
}

void BlockReader::read_run(Position first, std::size_t count, std::uint8_t* bytes) {
  if (count == 0) return;
  std::uint64_t offset = 0;
  if (!offset_of(first, &offset)) {
    std::fill(bytes, bytes + count, 0);
    return;
  }
  read_span(offset, count, bytes);
}

void BlockReader::read_span(std::uint64_t offset, std::size_t count, std::uint8_t* bytes) {
  for (std::size_t done = 0; done < count;) {
    if (!take_block_of(offset + done)) {
      // Starts over from the first byte, so the file itself judges the whole span, including what
      // was already copied.
      file_.read_span(offset, count, bytes);
      return;
    }
    std::uint64_t at = offset + done - base_;
    // With 100 bytes wanted and 30 left in the block, this turn copies 30 and the next block gives
    // the rest.
    std::size_t n = std::min<std::uint64_t>(count - done, block_.size - at);
    std::memcpy(bytes + done, block_.bytes + at, n);
    done += n;
  }
}

void BlockReader::read_bytes(const Position* positions, std::size_t count, std::uint8_t* bytes) {
  for (std::size_t i = 0; i < count; ++i) {
    std::uint64_t offset = 0;
    if (!offset_of(positions[i], &offset)) {
      bytes[i] = 0;
    } else if (take_block_of(offset)) {
      bytes[i] = block_byte(offset);
    } else {
      file_.read_bytes(positions, count, bytes);
      return;
    }
  }
}

}  // namespace bbs
