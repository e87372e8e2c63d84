#include "byte_file.h"

#include <algorithm>
#include <cmath>
#include <span>
#include <vector>

namespace bbs {

namespace {

// Past this no file offset can reach; positions there read as 0.
constexpr Position kFurthestPosition = 4611686018427387904.0L;  // 2^62
constexpr std::uint64_t kFurthestOffset = 4611686018427387903;  // the same, 0-based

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

ByteFile ByteFile::open(const RunContext& context, std::string_view path, Site site, Step step) {
  FileSystem& files = *context.platform.files;
  std::unique_ptr<FileHandle> handle;
  FsError error = FsError::None;
  static constexpr OpenAccess kWays[] = {OpenAccess::ReadWrite, OpenAccess::WriteOnly,
                                         OpenAccess::ReadOnly};
  // A dry run opens nothing for writing.
  std::span<const OpenAccess> ways = context.dry_run ? std::span(kWays).last(1) : std::span(kWays);
  for (OpenAccess access : ways) {
    error = files.open(path, access, OpenShare::DenyNone, &handle);
    // Only a refusal of the access asked for is worth another way of opening.
    if (error != FsError::AccessDenied) break;
  }
  if (error != FsError::None)
    unforeseen_failure_stop(context, failure_of_opening(error, OpeningKind::Shared), {site, step});
  return ByteFile(context, site, std::move(handle));
}

void ByteFile::fail(Failure failure, Step step) {
  handle_.reset();
  unforeseen_failure_stop(*context_, failure, {site_, step});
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
  std::size_t reachable = far ? 0 : std::min<std::uint64_t>(count, kFurthestOffset + 1 - offset);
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

void ByteFile::write_byte(Position position, std::uint8_t byte) {
  bool far = false;
  std::uint64_t offset = checked_offset(position, Step::Write, &far);
  if (far) return;
  std::size_t put = 0;
  FsError error = handle_->write_at(offset, &byte, 1, &put);
  if (error != FsError::None) fail(failure_of_transfer(error), Step::Write);
  if (put != 1) fail(Failure::DiskFull, Step::Write);
}

void ByteFile::write_bytes(const Position* positions, const std::uint8_t* bytes,
                           std::size_t count) {
  if (count == 0) return;
  std::vector<std::uint64_t> offsets(count);
  bool in_a_row = true;
  for (std::size_t i = 0; i < count; ++i) {
    bool far = false;
    offsets[i] = checked_offset(positions[i], Step::Write, &far);
    // A later byte may land on the one before it (positions on halves round
    // to even), never behind it; a gap or a far byte is written on its own.
    if (far || (i > 0 && offsets[i] != offsets[i - 1] && offsets[i] != offsets[i - 1] + 1))
      in_a_row = false;
  }
  if (!in_a_row) {
    for (std::size_t i = 0; i < count; ++i) write_byte(positions[i], bytes[i]);
    return;
  }
  std::vector<std::uint8_t> span(offsets[count - 1] - offsets[0] + 1);
  for (std::size_t i = 0; i < count; ++i) span[offsets[i] - offsets[0]] = bytes[i];
  std::size_t put = 0;
  FsError error = handle_->write_at(offsets[0], span.data(), span.size(), &put);
  if (error != FsError::None) fail(failure_of_transfer(error), Step::Write);
  if (put != span.size()) fail(Failure::DiskFull, Step::Write);
}

void ByteFile::close() {
  if (!handle_) return;
  FsError error = handle_->close();
  handle_.reset();
  if (error != FsError::None)
    unforeseen_failure_stop(*context_, failure_of_transfer(error), {site_, Step::Close});
}

bool file_has_data(const RunContext& context, std::string_view path, Site site) {
  FileProbe found;
  if (FsError error = context.platform.files->probe(path, &found); error != FsError::None)
    unforeseen_failure_stop(context, failure_of_opening(error, OpeningKind::Shared),
                            {site, Step::Test});
  return found.exists && found.bytes > 0;
}

}  // namespace bbs
