#include "text_file.h"

#include <algorithm>
#include <cstring>

#include "control_codes.h"
#include "fast_scan.h"

namespace bbs {

namespace {

constexpr char kEndOfText = 26;
constexpr std::uint64_t kEndSearch = 128;

// A log this run created is removed again only while it is still empty:
// another program may have begun to write into it since it was created.
void remove_if_still_empty(const RunContext& context, std::string_view path,
                           std::unique_ptr<FileHandle>& handle) {
  std::uint64_t size = 1;
  if (handle->size(&size) != FsError::None || size != 0) return;
  handle.reset();
  context.platform.files->remove(path);
}

}  // namespace

void TextBuffer::Held::append(std::string_view bytes) {
  if (!bytes.empty()) std::memcpy(extend(bytes.size()), bytes.data(), bytes.size());
}

// At least twice as large each time, as a string grows.
void TextBuffer::Held::grow(std::size_t count) {
  std::size_t capacity = std::max(count, 2 * capacity_);
  auto bytes = std::make_unique_for_overwrite<char[]>(capacity);
  if (size_ > 0) std::memcpy(bytes.get(), bytes_.get(), size_);
  bytes_ = std::move(bytes);
  capacity_ = capacity;
}

TextBuffer::TextBuffer(const RunContext& context, Site site, std::unique_ptr<FileHandle> handle,
                       std::string_view path, std::size_t buffer_size)
    : context_(&context),
      site_(site),
      handle_(std::move(handle)),
      path_(path),
      buffer_size_(buffer_size) {}

void TextBuffer::write_text(std::string_view bytes) {
  // Without a control character every byte counts a column: taken a buffer's room
  // at a time.
  if (!holds_control_character(bytes)) {
    while (!bytes.empty()) {
      std::size_t room = held_.size() >= buffer_size_ ? bytes.size() : buffer_size_ - held_.size();
      std::size_t n = std::min(bytes.size(), room);
      held_.append(bytes.substr(0, n));
      column_ += static_cast<int>(n);
      bytes.remove_prefix(n);
      if (fills_buffer(0)) write_out();
    }
    return;
  }
  for (char c : bytes) {
    held_.push_back(c);
    if (c == '\r') {
      column_ = 0;
    } else if (!is_control_character(static_cast<std::uint8_t>(c))) {
      ++column_;
    }
    if (fills_buffer(0)) write_out();
  }
}

void TextBuffer::end_line() {
  column_ = 0;
  // Both bytes at once when the buffer has room for them, as it mostly has.
  if (!fills_buffer(kCrLf.size())) {
    held_.append(kCrLf);
    return;
  }
  for (char c : kCrLf) {
    held_.push_back(c);
    if (fills_buffer(0)) write_out();
  }
}

// A plain line that leaves the buffer short of full is stored at once, as
// write_text and end_line would store it.
void TextBuffer::write_text_and_end_line(std::string_view bytes, std::size_t plain) {
  if (plain != bytes.size() || fills_buffer(bytes.size() + kCrLf.size())) {
    write_text(bytes);
    end_line();
    return;
  }
  held_.append(bytes);
  held_.append(kCrLf);
  column_ = 0;
}

// A line is formed at the end of the buffer when it leaves it short of full.
char* TextBuffer::reserve_line(std::size_t size) {
  if (fills_buffer(size + kCrLf.size())) return nullptr;
  return held_.extend(size + kCrLf.size());
}

void TextBuffer::commit_line(char* line, std::size_t size, std::size_t plain) {
  if (plain != size) {
    // Taken back out of the buffer and written by the rules of its codes.
    std::string bytes(line, size);
    held_.shrink_to(static_cast<std::size_t>(line - held_.data()));
    write_text(bytes);
    end_line();
    return;
  }
  line[size] = '\r';
  line[size + 1] = '\n';
  column_ = 0;
}

void TextBuffer::write_out() {
  if (held_.empty()) return;
  std::size_t put = 0;
  std::uint64_t at = 0;
  std::uint64_t old_end = 0;
  FsError error = put_held(&put, &at, &old_end);
  bool failed = error != FsError::None || put != held_.size();
  held_.clear();
  if (failed) {
    // The output in progress is abandoned; the file is closed first. A
    // write that put fewer bytes than it was given found the disk full.
    take_back(at, put, old_end);
    remove_if_created_and_empty();
    handle_.reset();
    Failure failure = error == FsError::None ? Failure::DiskFull : failure_of_transfer(error);
    unforeseen_failure_stop(*context_, failure, {site_, Step::Write}, path_);
  }
  if (written_ == 0) start_ = at;
  written_ += put;
}

void TextBuffer::close() {
  if (!handle_) return;
  write_out();
  FsError error = handle_->close();
  handle_.reset();
  if (error != FsError::None)
    unforeseen_failure_stop(*context_, failure_of_transfer(error), {site_, Step::Close});
}

FsError TextBuffer::put_held(std::size_t* put, std::uint64_t* at, std::uint64_t* old_end) {
  *at = start_ + written_;
  *old_end = start_ + old_tail_.size();
  return handle_->write_at(*at, held_.bytes(), held_.size(), put);
}

void TextBuffer::write_held_quietly() {
  if (!handle_) return;
  if (!held_.empty()) {
    std::size_t put = 0;
    std::uint64_t at = 0;
    std::uint64_t old_end = 0;
    if (put_held(&put, &at, &old_end) != FsError::None || put != held_.size())
      take_back(at, put, old_end);
    held_.clear();
  }
  remove_if_created_and_empty();
  handle_.reset();
}

// An append is cut off again; text written from an offset gives way to the
// bytes it covered. When another program has written on after them, the
// file is left to it.
void TextBuffer::take_back(std::uint64_t at, std::size_t put, std::uint64_t old_end) {
  std::uint64_t end = at + put;
  std::uint64_t size = 0;
  if (end == old_end || handle_->size(&size) != FsError::None || size != std::max(end, old_end))
    return;
  if (!old_tail_.empty()) {
    std::size_t restored = 0;
    handle_->write_at(start_, reinterpret_cast<const std::uint8_t*>(old_tail_.data()),
                      old_tail_.size(), &restored);
  }
  handle_->truncate(old_end);
}

void TextBuffer::remove_if_created_and_empty() {
  if (!created_path_.empty()) remove_if_still_empty(*context_, created_path_, handle_);
}

LogAppender::LogAppender(const RunContext& context, Site site, std::unique_ptr<FileHandle> handle,
                         std::string_view path, std::uint64_t start, std::string old_tail,
                         bool created)
    : TextBuffer(context, site, std::move(handle), path, kBufferSize), appended_(old_tail.empty()) {
  start_ = start;
  old_tail_ = std::move(old_tail);
  // An appended entry is held whole, so that it goes in one append.
  if (appended_) buffer_size_ = kWhole;
  if (created) created_path_ = path;
}

FsError LogAppender::put_held(std::size_t* put, std::uint64_t* at, std::uint64_t* old_end) {
  if (!appended_) return TextBuffer::put_held(put, at, old_end);
  FsError error = handle_->append(held_.bytes(), held_.size(), put, at);
  *old_end = *at;
  return error;
}

void LogAppender::take_back_written() {
  if (!handle_) return;
  held_.clear();
  if (written_ > 0)
    take_back(start_, static_cast<std::size_t>(written_), start_ + old_tail_.size());
  written_ = 0;
}

void BatchWriter::abandon() {
  held_.clear();
  handle_.reset();
}

FsError BatchWriter::still_named(std::string_view path, bool* same) {
  *same = false;
  if (!handle_) return FsError::AccessDenied;
  return handle_->still_named(path, same);
}

FsError BatchWriter::take_place_of(std::string_view path) {
  if (!handle_) return FsError::AccessDenied;
  return handle_->take_place_of(path);
}

std::uint64_t end_of_text(std::string_view last_bytes, std::uint64_t start, std::uint64_t size) {
  std::size_t mark = last_bytes.find(kEndOfText);
  if (mark == std::string_view::npos) return size;
  return start + mark;
}

namespace {

// An opening that fails after it created the log leaves no empty log.
[[noreturn]] void give_up_opening(const RunContext& context, std::string_view path, bool created,
                                  std::unique_ptr<FileHandle> handle, Failure failure,
                                  Location location) {
  if (created) remove_if_still_empty(context, path, handle);
  handle.reset();
  unforeseen_failure_stop(context, failure, location);
}

}  // namespace

LogAppender open_text_for_append(const RunContext& context, std::string_view path, Site site) {
  FileProbe before;
  bool absent = context.platform.files->probe(path, &before) == FsError::None && !before.exists;
  std::unique_ptr<FileHandle> handle;
  FsError error = context.platform.files->open(path, OpenAccess::ReadWrite, Opening::Log, &handle);
  if (error != FsError::None)
    unforeseen_failure_stop(context, failure_of_opening(error, OpeningKind::Shared),
                            {site, Step::Open});
  std::uint64_t size = 0;
  if (error = handle->size(&size); error != FsError::None)
    give_up_opening(context, path, absent, std::move(handle), failure_of_transfer(error),
                    {site, Step::Size});
  std::string last(std::min(size, kEndSearch), '\0');
  std::uint64_t start = size - last.size();
  std::size_t got = 0;
  error = handle->read_at(start, reinterpret_cast<std::uint8_t*>(last.data()), last.size(), &got);
  if (error != FsError::None)
    give_up_opening(context, path, absent, std::move(handle), failure_of_transfer(error),
                    {site, Step::Read});
  last.resize(got);
  std::uint64_t end = end_of_text(last, start, size);
  // Over an end-of-text mark the text must go where the mark is.
  if (end < size)
    return LogAppender(context, site, std::move(handle), path, end, last.substr(end - start),
                       false);
  return LogAppender(context, site, std::move(handle), path, 0, std::string(), absent);
}

BatchWriter open_text_for_output(const RunContext& context, std::string_view path, Site site) {
  std::unique_ptr<FileHandle> handle;
  FsError error =
      context.platform.files->open(path, OpenAccess::WriteOnly, Opening::NewBatch, &handle);
  if (error != FsError::None)
    unforeseen_failure_stop(context, failure_of_opening(error, OpeningKind::Output),
                            {site, Step::Open});
  return BatchWriter(context, site, std::move(handle), path);
}

}  // namespace bbs
