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

void TextFile::Held::append(std::string_view bytes) {
  if (!bytes.empty()) std::memcpy(extend(bytes.size()), bytes.data(), bytes.size());
}

// At least twice as large each time, as a string grows.
void TextFile::Held::grow(std::size_t count) {
  std::size_t capacity = std::max(count, 2 * capacity_);
  auto bytes = std::make_unique_for_overwrite<char[]>(capacity);
  if (size_ > 0) std::memcpy(bytes.get(), bytes_.get(), size_);
  bytes_ = std::move(bytes);
  capacity_ = capacity;
}

TextFile::TextFile(const RunContext& context, Site site, std::unique_ptr<FileHandle> handle,
                   std::uint64_t write_offset, std::string old_tail)
    : context_(&context),
      site_(site),
      handle_(std::move(handle)),
      offset_(write_offset),
      start_(write_offset),
      old_tail_(std::move(old_tail)) {}

TextFile::TextFile(const RunContext& context, Site site, std::unique_ptr<FileHandle> handle,
                   std::string created_path)
    : context_(&context),
      site_(site),
      handle_(std::move(handle)),
      appending_(true),
      created_path_(std::move(created_path)) {}

// A run ended before the line was written leaves no empty log it created.
TextFile::~TextFile() {
  if (!handle_) return;
  if (!held_.empty()) {
    std::size_t put = 0;
    std::uint64_t at = offset_;
    if (put_held(&put, &at) != FsError::None || put != held_.size()) take_back(at, put);
  }
  remove_if_created_and_empty();
}

FsError TextFile::put_held(std::size_t* put, std::uint64_t* at) {
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(held_.data());
  if (appending_) return handle_->append(bytes, held_.size(), put, at);
  *at = offset_;
  return handle_->write_at(offset_, bytes, held_.size(), put);
}

// Undoes what this file's writes put in, while the file still ends where
// they left it: an append is cut off again; text written from an offset
// gives way to the bytes it covered. When another program has written on
// after them, the file is left to it.
void TextFile::take_back(std::uint64_t at, std::size_t put) {
  std::uint64_t end = at + put;
  std::uint64_t old_end = appending_ ? at : start_ + old_tail_.size();
  std::uint64_t size = 0;
  if (end == old_end || handle_->size(&size) != FsError::None || size != std::max(end, old_end))
    return;
  if (!appending_ && !old_tail_.empty()) {
    std::size_t restored = 0;
    handle_->write_at(start_, reinterpret_cast<const std::uint8_t*>(old_tail_.data()),
                      old_tail_.size(), &restored);
  }
  handle_->truncate(old_end);
}

void TextFile::write_text(std::string_view bytes) {
  // Without a control character every byte counts a column: taken a buffer's room
  // at a time.
  if (!holds_control_character(bytes)) {
    while (!bytes.empty()) {
      std::size_t room =
          appending_ || held_.size() >= buffer_size_ ? bytes.size() : buffer_size_ - held_.size();
      std::size_t n = std::min(bytes.size(), room);
      held_.append(bytes.substr(0, n));
      column_ += static_cast<int>(n);
      bytes.remove_prefix(n);
      if (fills_buffer(0)) flush();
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
    if (fills_buffer(0)) flush();
  }
}

void TextFile::end_line() {
  column_ = 0;
  // Both bytes at once when the buffer has room for them, as it mostly has.
  if (!fills_buffer(kCrLf.size())) {
    held_.append(kCrLf);
    return;
  }
  for (char c : kCrLf) {
    held_.push_back(c);
    if (fills_buffer(0)) flush();
  }
}

// A plain line that leaves the buffer short of full is stored at once, as
// write_text and end_line would store it.
void TextFile::write_text_and_end_line(std::string_view bytes, std::size_t plain) {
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
char* TextFile::line_room(std::size_t size) {
  if (fills_buffer(size + kCrLf.size())) return nullptr;
  return held_.extend(size + kCrLf.size());
}

void TextFile::end_line_in_room(char* line, std::size_t size, std::size_t plain) {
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

void TextFile::flush() {
  if (held_.empty()) return;
  std::size_t put = 0;
  std::uint64_t at = offset_;
  FsError error = put_held(&put, &at);
  Failure failure = Failure::DiskFull;
  bool failed = error != FsError::None || put != held_.size();
  if (error != FsError::None) failure = failure_of_transfer(error);
  offset_ += put;
  if (appending_ && !failed) {
    if (appended_ == 0) appended_at_ = at;
    appended_ += put;
  }
  held_.clear();
  if (failed) {
    // The output in progress is abandoned; the file is closed first.
    take_back(at, put);
    remove_if_created_and_empty();
    handle_.reset();
    unforeseen_failure_stop(*context_, failure, {site_, Step::Write}, path_);
  }
}

void TextFile::remove_if_created_and_empty() {
  if (!created_path_.empty()) remove_if_still_empty(*context_, created_path_, handle_);
}

void TextFile::close() {
  if (!handle_) return;
  flush();
  FsError error = handle_->close();
  handle_.reset();
  if (error != FsError::None)
    unforeseen_failure_stop(*context_, failure_of_transfer(error), {site_, Step::Close});
}

void TextFile::abandon() {
  held_.clear();
  handle_.reset();
}

void TextFile::take_back_written() {
  if (!handle_) return;
  held_.clear();
  if (appending_) {
    if (appended_ > 0) take_back(appended_at_, appended_);
  } else {
    take_back(start_, static_cast<std::size_t>(offset_ - start_));
  }
  appended_ = 0;
  offset_ = start_;
}

FsError TextFile::still_named(std::string_view path, bool* same) {
  *same = false;
  if (!handle_) return FsError::AccessDenied;
  return handle_->still_named(path, same);
}

FsError TextFile::take_place_of(std::string_view path) {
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

TextFile open_text_for_append(const RunContext& context, std::string_view path, Site site) {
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
  if (end < size) {
    TextFile over_mark(context, site, std::move(handle), end, last.substr(end - start));
    over_mark.named(std::string(path));
    return over_mark;
  }
  TextFile file(context, site, std::move(handle), absent ? std::string(path) : std::string());
  file.named(std::string(path));
  return file;
}

TextFile open_text_for_output(const RunContext& context, std::string_view path, Site site) {
  std::unique_ptr<FileHandle> handle;
  FsError error =
      context.platform.files->open(path, OpenAccess::WriteOnly, Opening::NewBatch, &handle);
  if (error != FsError::None)
    unforeseen_failure_stop(context, failure_of_opening(error, OpeningKind::Output),
                            {site, Step::Open});
  TextFile file(context, site, std::move(handle), 0, "");
  file.named(std::string(path));
  return file;
}

}  // namespace bbs
