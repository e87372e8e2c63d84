#include "byte_file.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace bbs {

namespace {

// The furthest position, 0-based.
constexpr auto kFurthestOffset = static_cast<std::uint64_t>(kFurthestPosition) - 1;

}  // namespace

BytePosition byte_position(Position position) {
  BytePosition result;
  if (std::isnan(position)) {
    result.bad = true;
    return result;
  }
  Position whole = std::nearbyint(position);  // the default mode: ties to even
  if (whole <= 0) {
    result.bad = true;
  } else if (whole > kFurthestPosition) {
    result.beyond = true;
  } else {
    result.offset = static_cast<std::uint64_t>(whole) - 1;
  }
  return result;
}

ByteFile ByteFile::open(const RunContext& context, std::string_view path, Site site,
                        ByteAccess access) {
  FileSystem& files = *context.platform.files;
  std::unique_ptr<FileHandle> handle;
  FsError error = FsError::None;
  for (OpenAccess way : {OpenAccess::ReadWrite, OpenAccess::WriteOnly, OpenAccess::ReadOnly}) {
    // A dry run opens nothing for writing.
    if (access == ByteAccess::Read || context.dry_run) way = OpenAccess::ReadOnly;
    error = files.open(path, way, Opening::Existing, &handle);
    // Only a refusal of the access asked for is worth another way of opening.
    if (error != FsError::AccessDenied || way == OpenAccess::ReadOnly) break;
  }
  if (error != FsError::None)
    unforeseen_failure_stop(context, failure_of_opening(error, OpeningKind::Shared),
                            {site, Step::Open});
  return ByteFile(context, path, site, std::move(handle));
}

void ByteFile::fail(Failure failure, Step step) {
  handle_.reset();
  unforeseen_failure_stop(*context_, failure, {site_, step}, path_);
}

std::uint64_t ByteFile::size() {
  std::uint64_t bytes = 0;
  if (FsError error = handle_->size(&bytes); error != FsError::None)
    fail(failure_of_transfer(error), Step::Size);
  return bytes;
}

std::uint64_t ByteFile::checked_offset(Position position, Step step, bool* beyond) {
  BytePosition at = byte_position(position);
  if (at.bad) fail(Failure::BadRecordNumber, step);
  *beyond = at.beyond;
  return at.offset;
}

std::uint8_t ByteFile::read_byte(Position position) {
  std::uint8_t byte = 0;
  read_run(position, 1, &byte);
  return byte;
}

void ByteFile::read_bytes(const Position* positions, std::size_t count, std::uint8_t* bytes) {
  if (count == 0) return;
  std::vector<std::uint64_t> offsets(count);
  std::vector<bool> beyond(count);
  std::uint64_t first = UINT64_MAX;
  std::uint64_t last = 0;
  for (std::size_t i = 0; i < count; ++i) {
    bool far = false;
    offsets[i] = checked_offset(positions[i], Step::Read, &far);
    beyond[i] = far;
    if (far) continue;
    first = std::min(first, offsets[i]);
    last = std::max(last, offsets[i]);
  }
  std::vector<std::uint8_t> span;
  if (first <= last) {
    span.assign(last - first + 1, 0);
    std::size_t got = 0;
    if (FsError error = handle_->read_at(first, span.data(), span.size(), &got);
        error != FsError::None)
      fail(failure_of_transfer(error), Step::Read);
  }
  for (std::size_t i = 0; i < count; ++i) bytes[i] = beyond[i] ? 0 : span[offsets[i] - first];
}

void ByteFile::read_run(Position first, std::size_t count, std::uint8_t* bytes) {
  if (count == 0) return;
  bool far = false;
  std::uint64_t offset = checked_offset(first, Step::Read, &far);
  if (far) {
    std::fill(bytes, bytes + count, 0);
    return;
  }
  read_span(offset, count, bytes);
}

void ByteFile::read_span(std::uint64_t offset, std::size_t count, std::uint8_t* bytes) {
  if (count == 0) return;
  std::size_t reachable =
      offset > kFurthestOffset ? 0 : std::min<std::uint64_t>(count, kFurthestOffset + 1 - offset);
  std::size_t got = 0;
  if (reachable > 0) {
    if (FsError error = handle_->read_at(offset, bytes, reachable, &got); error != FsError::None)
      fail(failure_of_transfer(error), Step::Read);
  }
  std::fill(bytes + std::min(got, count), bytes + count, 0);  // beyond the end: 0
}

bool ByteFile::read_block(std::uint64_t offset, std::size_t count, std::uint8_t* bytes) {
  std::size_t reachable =
      offset > kFurthestOffset ? 0 : std::min<std::uint64_t>(count, kFurthestOffset + 1 - offset);
  std::size_t got = 0;
  if (reachable > 0) {
    FsError error = handle_->read_at(offset, bytes, reachable, &got);
    if (error == FsError::ShareViolation) return false;
    if (error != FsError::None) fail(failure_of_transfer(error), Step::Read);
  }
  std::fill(bytes + std::min(got, count), bytes + count, 0);  // beyond the end: 0
  return true;
}

// Bytes in a row from an offset: what a write-back puts there, or what was
// there before it.
struct ByteFile::Span {
  std::uint64_t offset = 0;
  std::vector<std::uint8_t> bytes;
};

void ByteFile::write_byte(Position position, std::uint8_t byte) {
  write_bytes(&position, &byte, 1);
}

void ByteFile::write_bytes(const Position* positions, const std::uint8_t* bytes,
                           std::size_t count) {
  std::vector<Span> spans;
  for (std::size_t i = 0; i < count; ++i) {
    bool far = false;
    std::uint64_t offset = checked_offset(positions[i], Step::Write, &far);
    // No file reaches that far: the byte cannot be written, and the status
    // must not seem to have moved.
    if (far) fail(Failure::BadRecordNumber, Step::Write);
    // A later byte may land on the one before it (positions on halves round
    // to even), never behind it; after a gap it starts a span of its own.
    if (!spans.empty()) {
      Span& last = spans.back();
      std::uint64_t last_offset = last.offset + last.bytes.size() - 1;
      if (offset == last_offset) {
        last.bytes.back() = bytes[i];
        continue;
      }
      if (offset == last_offset + 1) {
        last.bytes.push_back(bytes[i]);
        continue;
      }
    }
    spans.push_back(Span{offset, {bytes[i]}});
  }
  if (spans.empty()) return;
  std::uint64_t old_size = size();
  // What the spans cover now, where it can be read (a file opened for
  // writing only cannot be): the bytes that a write cut short puts back.
  std::vector<Span> before;
  for (const Span& span : spans) {
    Span old{span.offset, std::vector<std::uint8_t>(span.bytes.size())};
    std::size_t got = 0;
    if (handle_->read_at(old.offset, old.bytes.data(), old.bytes.size(), &got) != FsError::None)
      break;
    before.push_back(std::move(old));
  }
  std::uint64_t end = old_size;
  for (const Span& span : spans) {
    std::size_t put = 0;
    FsError error = handle_->write_at(span.offset, span.bytes.data(), span.bytes.size(), &put);
    end = std::max(end, span.offset + put);
    if (error == FsError::None && put == span.bytes.size()) continue;
    put_back(before, old_size, end);
    fail(error != FsError::None ? failure_of_transfer(error) : Failure::DiskFull, Step::Write);
  }
}

// A field is whole or as it was: the old bytes go back inside the old
// length, and what grew past it goes while the file still ends there.
void ByteFile::put_back(const std::vector<Span>& spans, std::uint64_t old_size, std::uint64_t end) {
  for (const Span& span : spans) {
    if (span.offset >= old_size) continue;
    std::size_t inside = std::min<std::uint64_t>(span.bytes.size(), old_size - span.offset);
    std::size_t put = 0;
    // Best effort: the run already stops on the failure that brought it here.
    (void)handle_->write_at(span.offset, span.bytes.data(), inside, &put);
  }
  std::uint64_t now = 0;
  if (end > old_size && handle_->size(&now) == FsError::None && now == end)
    (void)handle_->truncate(old_size);  // best effort, as the writes above
}

void ByteFile::hold(Position first, std::size_t count, std::chrono::milliseconds wait) {
  bool beyond = false;
  std::uint64_t offset = checked_offset(first, Step::Hold, &beyond);
  if (beyond) return;
  if (FsError error = handle_->hold_bytes(offset, count, wait); error != FsError::None)
    fail(failure_of_transfer(error), Step::Hold);
}

void ByteFile::check_still_named() {
  bool same = false;
  FsError error = handle_->still_named(path_, &same);
  if (error != FsError::None) fail(failure_of_transfer(error), Step::Recheck);
  if (!same) fail(Failure::PathFileAccessError, Step::Recheck);
}

void ByteFile::close() {
  if (!handle_) return;
  FsError error = handle_->close();
  handle_.reset();
  if (error != FsError::None)
    unforeseen_failure_stop(*context_, failure_of_transfer(error), {site_, Step::Close});
}

bool file_has_data(const RunContext& context, std::string_view path, Site site) {
  return has_data(probe_file(context, path, site));
}

FileProbe probe_file(const RunContext& context, std::string_view path, Site site) {
  FileProbe found;
  if (FsError error = context.platform.files->probe(path, &found); error != FsError::None)
    unforeseen_failure_stop(context, failure_of_opening(error, OpeningKind::Shared),
                            {site, Step::Test});
  return found;
}

}  // namespace bbs
