// ByteFile: a host file opened shared and reached one byte at a time by
// 1-based real positions, rounded to whole bytes just before each access.
// Bytes at or beyond the end read as 0. Every failure ends the run; a write
// cut short is undone first.
#pragma once

#include <chrono>
#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "byte_source.h"
#include "platform.h"
#include "run_context.h"
#include "stops.h"

namespace bbs {

// The furthest 1-based position any file can reach; beyond it bytes read as
// 0 and are never written.
constexpr Position kFurthestPosition = 4611686018427387904.0L;  // 2^62

// A real position taken to a whole byte, ties to even.
struct BytePosition {
  bool bad = false;          // 0 or less, or not a number (not exact): "Bad record number"
  bool beyond = false;       // further than any file can reach: reads as 0, never written
  std::uint64_t offset = 0;  // 0-based
};

BytePosition byte_position(Position position);

// What a run does with a host file: only reads it, or writes into it too.
enum class ByteAccess { Read, Update };

class ByteFile : public ByteSource {
 public:
  // Opens the file that is there, never creating one: for reading, or, to
  // update it, for reading and writing, else writing only, else reading only.
  static ByteFile open(const RunContext& context, std::string_view path, Site site,
                       ByteAccess access = ByteAccess::Read);

  // One owner of the open file: handed on, never copied.
  ByteFile(const ByteFile&) = delete;
  ByteFile& operator=(const ByteFile&) = delete;
  ByteFile(ByteFile&&) = default;
  ByteFile& operator=(ByteFile&&) = default;
  ~ByteFile() override = default;

  std::uint64_t size();
  std::uint8_t read_byte(Position position) override;
  // The bytes at the given 1-based positions, each rounded on its own, taken
  // in one access that covers them all.
  void read_bytes(const Position* positions, std::size_t count, std::uint8_t* bytes) override;
  // The byte at `first`, rounded like any position, and the count - 1 bytes
  // after it, in one access.
  void read_run(Position first, std::size_t count, std::uint8_t* bytes) override;
  // In one access, those at or beyond the end as 0.
  void read_span(std::uint64_t offset, std::size_t count, std::uint8_t* bytes) override;
  // The `count` bytes from 0-based `offset` on, in one access, those at or
  // beyond the end as 0. False, with nothing read, when another program's
  // lock on part of them refuses the access.
  bool read_block(std::uint64_t offset, std::size_t count, std::uint8_t* bytes);
  void write_byte(Position position, std::uint8_t byte);
  // Each byte to its own rounded position, in order. Positions that follow
  // one another byte by byte go in one write, the first byte first in it,
  // so that no reader meets the first byte beside the old bytes after it.
  // Writes cut short put the old bytes back and, while the file still ends
  // where they left it, its old length.
  void write_bytes(const Position* positions, const std::uint8_t* bytes, std::size_t count);
  // Keeps every other run's hold off the `count` bytes from `first` (rounded
  // like any position) until the file is closed, waiting up to `wait` for
  // one that holds them now, then ending the run. A position no file
  // reaches holds nothing.
  void hold(Position first, std::size_t count, std::chrono::milliseconds wait);
  // Ends the run when the name the file was opened by no longer names it:
  // another program has put a new file there, and what was written went
  // into one that nobody reads.
  void check_still_named();
  void close();
  // What the platform lets a transfer of this file take in memory.
  TransferLimits transfer_limits() const { return context_->platform.files->transfer_limits(); }

  // Ends the run at this file's site, closing it first.
  [[noreturn]] void fail(Failure failure, Step step);

 private:
  ByteFile(const RunContext& context, std::string_view path, Site site,
           std::unique_ptr<FileHandle> handle)
      : context_(&context), path_(path), site_(site), handle_(std::move(handle)) {}
  std::uint64_t checked_offset(Position position, Step step, bool* beyond);
  struct Span;
  void put_back(const std::vector<Span>& spans, std::uint64_t old_size, std::uint64_t end);

  const RunContext* context_;
  std::string path_;
  Site site_;
  std::unique_ptr<FileHandle> handle_;
};

// True when the file exists and holds at least one byte. Nothing is opened,
// created or removed: an empty file may be one that another program has
// just emptied to write it anew.
bool file_has_data(const RunContext& context, std::string_view path, Site site);
// The same test, with what it found: whether the file is there, and its size.
FileProbe probe_file(const RunContext& context, std::string_view path, Site site);
inline bool has_data(const FileProbe& found) {
  return found.exists && found.bytes > 0;
}

}  // namespace bbs
