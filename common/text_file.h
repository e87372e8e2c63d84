// The text files the programs write: the logs (Error.log, the activity log),
// appended in one write at closing so that entries of programs that append
// at the same moment do not mix or cover each other, and PreScan.bat,
// written at explicit offsets in large pieces, since nobody reads it while
// it is written. Both hold lines ended by CR LF in one buffer. A failed
// write ends the run, and one cut short (a full disk) is undone first, so
// that an entry is in the file whole or not at all.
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

// What both kinds of text file share: the lines held before a write and
// their column, the open file, its writes and their undoing, and its
// closing. The held bytes go from where this run's text starts, over the
// old tail (the bytes from there to the file's end, which a write cut short
// puts back), in pieces of the buffer; an appended log puts them otherwise.
class TextBuffer : public LineSink {
 public:
  static constexpr std::size_t kBufferSize = 512;

  TextBuffer(TextBuffer&&) = default;
  TextBuffer(const TextBuffer&) = delete;
  TextBuffer& operator=(const TextBuffer&) = delete;
  // Closing at the end of a run writes out what is held; errors then go unseen.
  ~TextBuffer() override { write_held_quietly(); }

  int column() const final { return column_; }
  int width() const final { return 0; }
  void write_text(std::string_view bytes) final;
  void end_line() final;
  void write_text_and_end_line(std::string_view bytes, std::size_t plain) final;
  char* reserve_line(std::size_t size) final;
  void commit_line(char* line, std::size_t size, std::size_t plain) final;

  // Writes out what is held; a failure ends the run.
  void write_out();
  // Writes out what is held and closes; a failure ends the run.
  void close();

 protected:
  // Held whole until written out, as an appended log is.
  static constexpr std::size_t kWhole = static_cast<std::size_t>(-1);
  TextBuffer(const RunContext& context, Site site, std::unique_ptr<FileHandle> handle,
             std::string_view path, std::size_t buffer_size);

  // Puts the held bytes in the file: `at` gets where they went, `old_end`
  // where the file ended before this run's text, which a write cut short
  // cuts it back to.
  virtual FsError put_held(std::size_t* put, std::uint64_t* at, std::uint64_t* old_end);
  // What a destructor writes out, with no stop for a failure.
  void write_held_quietly();
  // Undoes what this run's writes put in, while the file still ends where
  // they left it.
  void take_back(std::uint64_t at, std::size_t put, std::uint64_t old_end);

  // The bytes held before a write, as a string would hold them, but the
  // room for a line formed in place is taken without being filled first: a
  // batch file forms a line in it for every request.
  class Held {
   public:
    bool empty() const { return size_ == 0; }
    std::size_t size() const { return size_; }
    const std::uint8_t* bytes() const { return reinterpret_cast<const std::uint8_t*>(data()); }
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
  std::string path_;  // what a write cut short is reported with
  // A file the opening created is removed again when its writing fails
  // before a byte is in it.
  std::string created_path_;
  Held held_;
  std::size_t buffer_size_;
  // Where this run's text began (for an appended log, where its first
  // append went) and how many bytes its writes put there.
  std::uint64_t start_ = 0;
  std::uint64_t written_ = 0;
  std::string old_tail_;

 private:
  // Whether `more` bytes held would fill the buffer, which is then written out.
  bool fills_buffer(std::size_t more) const { return held_.size() + more >= buffer_size_; }
  void remove_if_created_and_empty();

  int column_ = 0;
};

// A log: its entry held whole and appended at the end of the file, wherever
// that is when it is written out; or, when the text ends in an end-of-text
// mark, written from the mark over what follows it.
class LogAppender final : public TextBuffer {
 public:
  // Written from `start` over `old_tail` when the text ends in an
  // end-of-text mark (the old tail holds at least the mark), else appended;
  // `created` when the opening created the log.
  LogAppender(const RunContext& context, Site site, std::unique_ptr<FileHandle> handle,
              std::string_view path, std::uint64_t start, std::string old_tail, bool created);
  LogAppender(LogAppender&&) = default;
  LogAppender(const LogAppender&) = delete;
  LogAppender& operator=(const LogAppender&) = delete;
  // A run ended before the line was written leaves no empty log it created.
  ~LogAppender() override { write_held_quietly(); }

  // Takes back all that this log's writes put in, while the file still ends
  // where they left it (a run that must not claim what it did not do).
  void take_back_written();

 private:
  FsError put_held(std::size_t* put, std::uint64_t* at, std::uint64_t* old_end) override;

  bool appended_;
};

// PreScan.bat: created new and written from its start.
class BatchWriter final : public TextBuffer {
 public:
  // A file that nobody reads while it is written may go in pieces as large
  // as those of redirected output: on a network share each write is a
  // round trip.
  static constexpr std::size_t kLargePiece = std::size_t{64} * 1024;

  BatchWriter(const RunContext& context, Site site, std::unique_ptr<FileHandle> handle,
              std::string_view path)
      : TextBuffer(context, site, std::move(handle), path, kBufferSize) {}
  BatchWriter(BatchWriter&&) = default;
  ~BatchWriter() override = default;
  BatchWriter(const BatchWriter&) = delete;
  BatchWriter& operator=(const BatchWriter&) = delete;

  // Holds up to `bytes` before a write, in place of kBufferSize.
  void write_in_pieces_of(std::size_t bytes) { buffer_size_ = bytes; }
  // Closes without writing what is held.
  void abandon();
  // The open file's own checks (platform.h); an error when it is closed.
  FsError still_named(std::string_view path, bool* same);
  FsError take_place_of(std::string_view path);
};

// Opened shared for reading and writing, created when absent; writing
// starts at the first end-of-text mark (code 26) among the last 128 bytes,
// else it is appended at the end, wherever that is at closing.
LogAppender open_text_for_append(const RunContext& context, std::string_view path, Site site);

// Created new for writing and held so that other writers are kept out
// (Opening::NewBatch): afterwards the file holds exactly what was written.
BatchWriter open_text_for_output(const RunContext& context, std::string_view path, Site site);

// Where the text of a file ends: the first end-of-text mark among its last
// bytes (read from offset `start`), else its size.
std::uint64_t end_of_text(std::string_view last_bytes, std::uint64_t start, std::uint64_t size);

}  // namespace bbs
