// The text files the programs write (Error.log, the activity log,
// PreScan.bat): lines ended by CR LF, held in a 512-byte buffer (64 KiB for
// PreScan.bat, which nobody reads while it is written) and written
// at explicit offsets, or held whole and appended in one write at closing,
// so that entries of programs that append at the same moment do not mix or
// cover each other. A failed write ends the run, and one cut short (a full
// disk) is undone first, so that an entry is in the file whole or not at all.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform.h"
#include "run_context.h"
#include "stops.h"
#include "text_output.h"

namespace bbs {

class TextFile : public LineSink {
 public:
  static constexpr std::size_t kBufferSize = 512;
  // A file that nobody reads while it is written may go in pieces as large
  // as those of redirected output: on a network share each write is a
  // round trip.
  static constexpr std::size_t kLargePiece = 64 * 1024;

  // Written from the offset, over `old_tail`: the bytes from there to the
  // file's end, which a write cut short puts back.
  TextFile(const RunContext& context, Site site, std::unique_ptr<FileHandle> handle,
           std::uint64_t write_offset, std::string old_tail);
  // Appended at the end of the file. A file the opening created (its path
  // given) is removed again when the append fails before a byte is in it.
  TextFile(const RunContext& context, Site site, std::unique_ptr<FileHandle> handle,
           std::string created_path);
  TextFile(TextFile&&) = default;
  // The file's path, which a write cut short is reported with.
  void named(std::string path) { path_ = std::move(path); }
  // Closing at the end of a run writes out what is held; errors then go unseen.
  ~TextFile() override;

  int column() const override { return column_; }
  int width() const override { return 0; }
  void write_text(std::string_view bytes) override;
  void end_line() override;
  void write_text_and_end_line(std::string_view bytes, std::size_t plain) override;
  char* line_room(std::size_t size) override;
  void end_line_in_room(char* line, std::size_t size, std::size_t plain) override;

  // Holds up to `bytes` before a write, in place of kBufferSize.
  void write_in_pieces_of(std::size_t bytes) { buffer_size_ = bytes; }
  // Writes out what is held; a failure ends the run.
  void write_out() { flush(); }
  // Writes out what is held and closes; a failure ends the run.
  void close();
  // Closes without writing what is held.
  void abandon();
  // Takes back all that this file's writes put in, while the file still
  // ends where they left it (a run that must not claim what it did not do).
  void take_back_written();
  // The open file's own checks (platform.h); an error when it is closed.
  FsError still_named(std::string_view path, bool* same);
  FsError take_place_of(std::string_view path);

 private:
  void flush();
  FsError put_held(std::size_t* put, std::uint64_t* at);
  void take_back(std::uint64_t at, std::size_t put);
  // Whether `more` bytes held would fill the buffer, which is then written
  // out. An appended file holds its text whole until it is written out, so
  // that it goes in one append.
  bool fills_buffer(std::size_t more) const {
    return !appending_ && held_.size() + more >= buffer_size_;
  }
  void remove_if_created_and_empty();

  // The bytes held before a write, as a string would hold them, but the
  // room for a line formed in place is taken without being filled first: a
  // batch file forms a line in it for every request.
  class Held {
   public:
    bool empty() const { return size_ == 0; }
    std::size_t size() const { return size_; }
    const char* data() const { return bytes_.get(); }
    // `count` bytes more at the end, to be written by the caller.
    char* extend(std::size_t count) {
      if (count > capacity_ - size_) grow(size_ + count);
      char* at = bytes_.get() + size_;
      size_ += count;
      return at;
    }
    void append(std::string_view bytes);
    void push_back(char c) { *extend(1) = c; }
    void shrink_to(std::size_t count) { size_ = count; }
    void clear() { size_ = 0; }

   private:
    void grow(std::size_t count);
    std::unique_ptr<char[]> bytes_;
    std::size_t size_ = 0;
    std::size_t capacity_ = 0;
  };

  const RunContext* context_;
  Site site_;
  std::unique_ptr<FileHandle> handle_;
  bool appending_ = false;
  std::string created_path_;
  std::string path_;
  std::uint64_t offset_ = 0;
  std::uint64_t start_ = 0;  // where this run's text began (written from an offset)
  // Where this run's appends began and how many bytes they put.
  std::uint64_t appended_at_ = 0;
  std::size_t appended_ = 0;
  std::string old_tail_;
  Held held_;
  std::size_t buffer_size_ = kBufferSize;
  int column_ = 0;
};

// Opened shared for reading and writing, created when absent; writing
// starts at the first end-of-text mark (code 26) among the last 128 bytes,
// else it is appended at the end, wherever that is at closing.
TextFile open_text_for_append(const RunContext& context, std::string_view path, Site site);

// Created new for writing and held so that other writers are kept out
// (Opening::NewBatch): afterwards the file holds exactly what was written.
TextFile open_text_for_output(const RunContext& context, std::string_view path, Site site);

// Where the text of a file ends: the first end-of-text mark among its last
// bytes (read from offset `start`), else its size.
std::uint64_t end_of_text(std::string_view last_bytes, std::uint64_t start, std::uint64_t size);

}  // namespace bbs
