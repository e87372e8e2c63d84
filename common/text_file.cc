#include "text_file.h"

#include <algorithm>

namespace bbs {

namespace {

constexpr char kEndOfText = 26;
constexpr std::uint64_t kEndSearch = 128;

}  // namespace

TextFile::TextFile(const RunContext& context, Site site, std::unique_ptr<FileHandle> handle,
                   std::uint64_t write_offset)
    : context_(&context), site_(site), handle_(std::move(handle)), offset_(write_offset) {}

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
  std::size_t put = 0;
  if (held_.empty() || put_held(&put) != FsError::None || put == 0) remove_if_created_and_empty();
}

FsError TextFile::put_held(std::size_t* put) {
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(held_.data());
  if (appending_) return handle_->append(bytes, held_.size(), put);
  return handle_->write_at(offset_, bytes, held_.size(), put);
}

void TextFile::write_text(std::string_view bytes) {
  // Without a control code every byte counts a column: taken a buffer's room
  // at a time.
  if (!holds_control_code(bytes)) {
    while (!bytes.empty()) {
      std::size_t room =
          appending_ || held_.size() >= buffer_size_ ? bytes.size() : buffer_size_ - held_.size();
      std::size_t n = std::min(bytes.size(), room);
      held_.append(bytes.substr(0, n));
      column_ += static_cast<int>(n);
      bytes.remove_prefix(n);
      if (held_.size() >= buffer_size_ && !appending_) flush();
    }
    return;
  }
  for (char c : bytes) {
    held_ += c;
    if (c == '\r') {
      column_ = 0;
    } else if (static_cast<unsigned char>(c) >= 32) {
      ++column_;
    }
    if (held_.size() >= buffer_size_ && !appending_) flush();
  }
}

void TextFile::end_line() {
  column_ = 0;
  for (char c : {'\r', '\n'}) {
    held_ += c;
    if (held_.size() >= buffer_size_ && !appending_) flush();
  }
}

void TextFile::flush() {
  if (held_.empty()) return;
  std::size_t put = 0;
  FsError error = put_held(&put);
  Failure failure = Failure::DiskFull;
  bool failed = error != FsError::None || put != held_.size();
  if (error != FsError::None) failure = failure_of_transfer(error);
  offset_ += put;
  held_.clear();
  if (failed) {
    // The output in progress is abandoned; the file is closed first.
    if (put == 0) remove_if_created_and_empty();
    handle_.reset();
    unforeseen_failure_stop(*context_, failure, {site_, Step::Write});
  }
}

// Only while it is still empty: another program may have begun to write
// into the file since it was created.
void TextFile::remove_if_created_and_empty() {
  std::uint64_t size = 1;
  if (created_path_.empty() || handle_->size(&size) != FsError::None || size != 0) return;
  handle_.reset();
  context_->platform.files->remove(created_path_);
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

std::uint64_t end_of_text(std::string_view last_bytes, std::uint64_t start, std::uint64_t size) {
  std::size_t mark = last_bytes.find(kEndOfText);
  if (mark == std::string_view::npos) return size;
  return start + mark;
}

TextFile open_text_for_append(const RunContext& context, std::string_view path, Site site) {
  FileProbe before;
  bool absent = context.platform.files->probe(path, &before) == FsError::None && !before.exists;
  std::unique_ptr<FileHandle> handle;
  FsError error =
      context.platform.files->open(path, OpenAccess::ReadWrite, OpenShare::DenyNone, &handle);
  if (error != FsError::None)
    unforeseen_failure_stop(context, failure_of_opening(error, OpeningKind::Shared),
                            {site, Step::Open});
  std::uint64_t size = 0;
  if (error = handle->size(&size); error != FsError::None) {
    handle.reset();
    unforeseen_failure_stop(context, failure_of_transfer(error), {site, Step::Size});
  }
  std::string last(std::min(size, kEndSearch), '\0');
  std::uint64_t start = size - last.size();
  std::size_t got = 0;
  error = handle->read_at(start, reinterpret_cast<std::uint8_t*>(last.data()), last.size(), &got);
  if (error != FsError::None) {
    handle.reset();
    unforeseen_failure_stop(context, failure_of_transfer(error), {site, Step::Read});
  }
  last.resize(got);
  std::uint64_t end = end_of_text(last, start, size);
  // Over an end-of-text mark the text must go where the mark is.
  if (end < size) return TextFile(context, site, std::move(handle), end);
  return TextFile(context, site, std::move(handle), absent ? std::string(path) : std::string());
}

TextFile open_text_for_output(const RunContext& context, std::string_view path, Site site,
                              OpenShare share) {
  std::unique_ptr<FileHandle> handle;
  FsError error = context.platform.files->open(path, OpenAccess::WriteOnly, share, &handle);
  if (error != FsError::None)
    unforeseen_failure_stop(context, failure_of_opening(error, OpeningKind::Output),
                            {site, Step::Open});
  if (error = handle->truncate(0); error != FsError::None) {
    handle.reset();
    unforeseen_failure_stop(context, failure_of_transfer(error), {site, Step::Write});
  }
  return TextFile(context, site, std::move(handle), 0);
}

}  // namespace bbs
