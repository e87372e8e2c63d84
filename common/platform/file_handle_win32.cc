// The file handle of a Windows machine: reads, writes and appends at their
// offsets, the cut, the runs' holds of a record and the look at whether the
// name still leads to the file.
#include "file_handle_win32.h"

#include <windows.h>

#include <algorithm>
#include <string>

#include "dos_path.h"
#include "errors_win32.h"
#include "wide_path_win32.h"
#include "win32_calls.h"

namespace bbs {

namespace {

// Offsets of a write or a lock go in the OVERLAPPED record; on a handle opened
// for synchronous use the call still waits for its end.
OVERLAPPED at_offset(std::uint64_t offset) {
  OVERLAPPED where{};
  where.Offset = static_cast<DWORD>(offset & 0xffffffffu);
  where.OffsetHigh = static_cast<DWORD>(offset >> 32);
  return where;
}

// Where the runs' holds of a file's bytes stand: 2^62 above them, past any
// file a disk holds, yet a lock offset every Windows file system takes.
constexpr std::uint64_t kHoldsAbove = std::uint64_t{1} << 62;

}  // namespace

template <typename Where>
FsError WindowsFile::write_all(const std::uint8_t* data, std::size_t count, std::size_t* put,
                               Where where) {
  *put = 0;
  while (*put < count) {
    DWORD n = 0;
    FsError error = waits_->waited(*notes_, [&] {
      OVERLAPPED place = where(*put);
      DWORD ask = static_cast<DWORD>(std::min(count - *put, kLargestTransfer));
      if (WriteFile(handle_, data + *put, ask, &n, &place)) return FsError::None;
      return notes_->last_error(native_);
    });
    // Whatever went before the refusal stands; the caller judges it.
    if (error != FsError::None) return *put > 0 ? FsError::None : error;
    if (n == 0) break;
    *put += n;
  }
  return FsError::None;
}

WindowsFile::~WindowsFile() {
  if (handle_ != INVALID_HANDLE_VALUE) CloseHandle(handle_);
}

FsError WindowsFile::size(std::uint64_t* bytes) {
  *bytes = 0;
  if (!on_disk()) return FsError::None;
  LARGE_INTEGER length;
  if (!GetFileSizeEx(handle_, &length)) return notes_->last_error(native_);
  *bytes = static_cast<std::uint64_t>(length.QuadPart);
  return FsError::None;
}

FsError WindowsFile::read_at(std::uint64_t offset, std::uint8_t* data, std::size_t count,
                             std::size_t* got) {
  *got = 0;
  while (*got < count) {
    DWORD n = 0;
    // A range that another program has locked for a moment is waited for.
    FsError error = waits_->waited(*notes_, [&] {
      LARGE_INTEGER at;
      at.QuadPart = static_cast<LONGLONG>(offset + *got);
      DWORD ask = static_cast<DWORD>(std::min(count - *got, kLargestTransfer));
      if (SetFilePointerEx(handle_, at, nullptr, FILE_BEGIN) &&
          (ReadFile(handle_, data + *got, ask, &n, nullptr) || GetLastError() == ERROR_HANDLE_EOF))
        return FsError::None;
      return notes_->last_error(native_);
    });
    if (error != FsError::None) return error;
    if (n == 0) break;
    *got += n;
  }
  return FsError::None;
}

FsError WindowsFile::write_at(std::uint64_t offset, const std::uint8_t* data, std::size_t count,
                              std::size_t* put) {
  return write_all(data, count, put,
                   [offset](std::size_t done) { return at_offset(offset + done); });
}

FsError WindowsFile::append(const std::uint8_t* data, std::size_t count, std::size_t* put,
                            std::uint64_t* at) {
  FsError error =
      write_all(data, count, put, [](std::size_t) { return at_offset(~std::uint64_t{0}); });
  if (error != FsError::None) return error;
  LARGE_INTEGER none{};
  LARGE_INTEGER end{};
  if (!SetFilePointerEx(handle_, none, &end, FILE_CURRENT)) return notes_->last_error(native_);
  *at = static_cast<std::uint64_t>(end.QuadPart) - *put;
  return FsError::None;
}

FsError WindowsFile::truncate(std::uint64_t bytes) {
  if (!on_disk()) return FsError::None;
  // Already that long: nothing to ask of a disk that may be full.
  LARGE_INTEGER length;
  if (GetFileSizeEx(handle_, &length) && static_cast<std::uint64_t>(length.QuadPart) == bytes)
    return FsError::None;
  // Reads and writes name their own offsets, so moving the file pointer
  // to the new end disturbs none of them.
  LARGE_INTEGER end;
  end.QuadPart = static_cast<LONGLONG>(bytes);
  if (!SetFilePointerEx(handle_, end, nullptr, FILE_BEGIN) || !SetEndOfFile(handle_))
    return notes_->last_error(native_);
  return FsError::None;
}

FsError WindowsFile::hold_bytes(std::uint64_t offset, std::uint64_t count,
                                std::chrono::milliseconds wait) {
  DWORD started = GetTickCount();
  DWORD pause = 1;
  for (;;) {
    OVERLAPPED where = at_offset(kHoldsAbove + offset);
    if (LockFileEx(handle_, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0,
                   static_cast<DWORD>(count & 0xffffffffu), static_cast<DWORD>(count >> 32),
                   &where))
      return FsError::None;
    DWORD code = GetLastError();
    if (code != ERROR_LOCK_VIOLATION && code != ERROR_IO_PENDING)
      return notes_->noted(code, native_);
    if (GetTickCount() - started >= static_cast<DWORD>(wait.count()))
      return notes_->noted(FsError::ShareViolation, native_,
                           ("another run held these bytes all through the " +
                            std::to_string(wait.count() / 1000) + " seconds waited")
                               .c_str());
    Sleep(pause);
    pause = std::min<DWORD>(pause * 2, 50);
  }
}

FsError WindowsFile::close() {
  HANDLE handle = handle_;
  handle_ = INVALID_HANDLE_VALUE;
  if (!CloseHandle(handle)) return notes_->last_error(native_);
  return FsError::None;
}

void WindowsFile::known_as(const BY_HANDLE_FILE_INFORMATION& identity) {
  identity_ = identity;
  identity_known_ = true;
}

FsError WindowsFile::still_named(std::string_view path, bool* same) {
  *same = false;
  ResolvedPath resolved = resolve_dos_path(path);
  if (resolved.error != FsError::None) return resolved.error;
  HANDLE named = CreateFileW(wide_path(resolved.native).c_str(), 0,
                             FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                             OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (named == INVALID_HANDLE_VALUE) {
    DWORD code = GetLastError();
    return code == ERROR_FILE_NOT_FOUND ? FsError::None : win32_error_kind(code);
  }
  BY_HANDLE_FILE_INFORMATION mine = identity_;
  BY_HANDLE_FILE_INFORMATION theirs{};
  bool known = (identity_known_ || GetFileInformationByHandle(handle_, &mine)) &&
               GetFileInformationByHandle(named, &theirs);
  FsError error = known ? FsError::None : notes_->last_error(native_);
  CloseHandle(named);
  *same = known && mine.dwVolumeSerialNumber == theirs.dwVolumeSerialNumber &&
          mine.nFileIndexHigh == theirs.nFileIndexHigh &&
          mine.nFileIndexLow == theirs.nFileIndexLow;
  return error;
}

}  // namespace bbs
