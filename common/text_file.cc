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

TextFile::~TextFile() {
  if (!handle_ || held_.empty()) return;
  std::size_t put = 0;
  handle_->write_at(offset_, reinterpret_cast<const std::uint8_t*>(held_.data()), held_.size(),
                    &put);
}

void TextFile::write_text(std::string_view bytes) {
  for (char c : bytes) {
    held_ += c;
    if (c == '\r') {
      column_ = 0;
    } else if (static_cast<unsigned char>(c) >= 32) {
      ++column_;
    }
    if (held_.size() >= kBufferSize) flush();
  }
}

void TextFile::end_line() {
  write_text("\r\n");
}

void TextFile::flush() {
  if (held_.empty()) return;
  std::size_t put = 0;
  FsError error = handle_->write_at(offset_, reinterpret_cast<const std::uint8_t*>(held_.data()),
                                    held_.size(), &put);
  Failure failure = Failure::DiskFull;
  bool failed = error != FsError::None || put != held_.size();
  if (error != FsError::None) failure = failure_of_transfer(error);
  offset_ += put;
  held_.clear();
  if (failed) {
    // The output in progress is abandoned; the file is closed first.
    handle_.reset();
    unforeseen_failure_stop(*context_, failure, {site_, Step::Write});
  }
}

void TextFile::close() {
  if (!handle_) return;
  flush();
  FsError error = handle_->close();
  handle_.reset();
  if (error != FsError::None)
    unforeseen_failure_stop(*context_, failure_of_transfer(error), {site_, Step::Close});
}

std::uint64_t end_of_text(std::string_view last_bytes, std::uint64_t start, std::uint64_t size) {
  std::size_t mark = last_bytes.find(kEndOfText);
  if (mark == std::string_view::npos) return size;
  return start + mark;
}

TextFile open_text_for_append(const RunContext& context, std::string_view path, Site site) {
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
  return TextFile(context, site, std::move(handle), end_of_text(last, start, size));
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
