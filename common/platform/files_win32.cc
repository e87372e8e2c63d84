// The file system of a Windows machine: files opened with real share modes,
// the checks of platform.h on every name written through, and every failure
// reported as a kind with the system's own account of it.
#include "files_win32.h"

#include <windows.h>

#include <algorithm>
#include <string>

#include "errors_win32.h"
#include "file_kind_win32.h"
#include "win32_calls.h"

namespace bbs {

namespace {

// The path as the system sees it from the run's current directory.
std::string absolute_path(const std::string& native) {
  char whole[MAX_PATH * 4];
  DWORD length = GetFullPathNameA(native.c_str(), sizeof whole, whole, nullptr);
  if (length == 0 || length >= sizeof whole) return native;
  return std::string(whole, length);
}

// The system's own words for an error code, without the line end it adds.
std::string system_reason(DWORD code) {
  char* text = nullptr;
  DWORD length = FormatMessageA(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, code, 0, reinterpret_cast<char*>(&text), 0, nullptr);
  std::string reason =
      length > 0 && text ? std::string(text, length) : "error " + std::to_string(code);
  if (text) LocalFree(text);
  while (!reason.empty() &&
         (reason.back() == '\n' || reason.back() == '\r' || reason.back() == '.'))
    reason.pop_back();
  return reason;
}

}  // namespace

FsError FailureNotes::noted(DWORD code, const std::string& native) {
  latest = SystemAccount{win32_error_kind(code), absolute_path(native), system_reason(code)};
  return latest.kind;
}

FsError FailureNotes::noted(FsError kind, const std::string& native, const char* reason) {
  latest = SystemAccount{kind, absolute_path(native), reason};
  return kind;
}

FsError FailureNotes::last_error(const std::string& native) {
  return noted(GetLastError(), native);
}

FsError FailureNotes::unresolved(const ResolvedPath& resolved, std::string_view path) {
  DWORD code = resolved.error == FsError::BadName ? ERROR_INVALID_NAME : ERROR_PATH_NOT_FOUND;
  noted(code, std::string(path));
  latest.kind = resolved.error;
  return resolved.error;
}

namespace {

// Offsets of a read or write go in the OVERLAPPED record; on a handle opened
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

class WindowsFile : public FileHandle {
 public:
  WindowsFile(HANDLE handle, std::string native, FailureNotes* notes)
      : handle_(handle), native_(std::move(native)), notes_(notes) {}
  ~WindowsFile() override {
    if (handle_ != INVALID_HANDLE_VALUE) CloseHandle(handle_);
  }

  FsError size(std::uint64_t* bytes) override {
    *bytes = 0;
    if (!on_disk()) return FsError::None;
    LARGE_INTEGER length;
    if (!GetFileSizeEx(handle_, &length)) return notes_->last_error(native_);
    *bytes = static_cast<std::uint64_t>(length.QuadPart);
    return FsError::None;
  }

  FsError read_at(std::uint64_t offset, std::uint8_t* data, std::size_t count,
                  std::size_t* got) override {
    *got = 0;
    while (*got < count) {
      OVERLAPPED where = at_offset(offset + *got);
      DWORD n = 0;
      DWORD ask = static_cast<DWORD>(std::min(count - *got, kLargestTransfer));
      if (!ReadFile(handle_, data + *got, ask, &n, &where)) {
        if (GetLastError() == ERROR_HANDLE_EOF) break;
        return notes_->last_error(native_);
      }
      if (n == 0) break;
      *got += n;
    }
    return FsError::None;
  }

  FsError write_at(std::uint64_t offset, const std::uint8_t* data, std::size_t count,
                   std::size_t* put) override {
    return write_all(data, count, put,
                     [offset](std::size_t done) { return at_offset(offset + done); });
  }

  // The offset of all ones writes at the end of the file as it stands, in
  // one step, as a handle opened with FILE_APPEND_DATA alone would; the
  // file pointer is left after the bytes written.
  FsError append(const std::uint8_t* data, std::size_t count, std::size_t* put,
                 std::uint64_t* at) override {
    FsError error =
        write_all(data, count, put, [](std::size_t) { return at_offset(~std::uint64_t{0}); });
    if (error != FsError::None) return error;
    LARGE_INTEGER none{};
    LARGE_INTEGER end{};
    if (!SetFilePointerEx(handle_, none, &end, FILE_CURRENT)) return notes_->last_error(native_);
    *at = static_cast<std::uint64_t>(end.QuadPart) - *put;
    return FsError::None;
  }

  FsError truncate(std::uint64_t bytes) override {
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

  // A lock of the handle's own, which the system drops when it is closed;
  // polled, since LockFileEx waits without a bound. Windows' locks bar
  // reads and writes too, so the lock stands where no byte of the file
  // lies, as far above the record as the record is from the start: only
  // another run's hold meets it, never the host's reads of the record,
  // nor a scan's, nor the host's own lock on it.
  FsError hold_bytes(std::uint64_t offset, std::uint64_t count,
                     std::chrono::milliseconds wait) override {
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

  FsError close() override {
    HANDLE handle = handle_;
    handle_ = INVALID_HANDLE_VALUE;
    if (!CloseHandle(handle)) return notes_->last_error(native_);
    return FsError::None;
  }

  // The same volume and file index as the file the path names now.
  FsError still_named(std::string_view path, bool* same) override {
    *same = false;
    ResolvedPath resolved = resolve_dos_path(path);
    if (resolved.error != FsError::None) return resolved.error;
    HANDLE named = CreateFileA(resolved.native.c_str(), 0,
                               FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                               OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (named == INVALID_HANDLE_VALUE) {
      DWORD code = GetLastError();
      return code == ERROR_FILE_NOT_FOUND ? FsError::None : win32_error_kind(code);
    }
    BY_HANDLE_FILE_INFORMATION mine;
    BY_HANDLE_FILE_INFORMATION theirs;
    bool known =
        GetFileInformationByHandle(handle_, &mine) && GetFileInformationByHandle(named, &theirs);
    FsError error = known ? FsError::None : notes_->last_error(native_);
    CloseHandle(named);
    *same = known && mine.dwVolumeSerialNumber == theirs.dwVolumeSerialNumber &&
            mine.nFileIndexHigh == theirs.nFileIndexHigh &&
            mine.nFileIndexLow == theirs.nFileIndexLow;
    return error;
  }

 private:
  // Writes in pieces a single call can carry, each at the place `where`
  // gives for the bytes already written.
  template <typename Where>
  FsError write_all(const std::uint8_t* data, std::size_t count, std::size_t* put, Where where) {
    *put = 0;
    while (*put < count) {
      OVERLAPPED place = where(*put);
      DWORD n = 0;
      DWORD ask = static_cast<DWORD>(std::min(count - *put, kLargestTransfer));
      if (!WriteFile(handle_, data + *put, ask, &n, &place)) {
        // Whatever went before the refusal stands; the caller judges it.
        if (*put > 0) return FsError::None;
        return notes_->last_error(native_);
      }
      if (n == 0) break;
      *put += n;
    }
    return FsError::None;
  }

  bool on_disk() const { return GetFileType(handle_) == FILE_TYPE_DISK; }

  HANDLE handle_;
  std::string native_;
  FailureNotes* notes_;
};

DWORD desired_access(OpenAccess access) {
  switch (access) {
    case OpenAccess::ReadWrite:
      return GENERIC_READ | GENERIC_WRITE;
    case OpenAccess::WriteOnly:
      return GENERIC_WRITE;
    case OpenAccess::ReadOnly:
      return GENERIC_READ;
  }
  return GENERIC_READ;
}

// Deny-none lets the others read, write and delete; the compatibility mode
// of the batch file lets them only read it while it is being written, and
// lets it be moved into place while still open.
DWORD share_mode(Opening opening) {
  if (opening == Opening::NewBatch) return FILE_SHARE_READ | FILE_SHARE_DELETE;
  return FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
}

// How often a batch file's name that keeps holding a link is cleared again
// before the opening gives up.
constexpr int kLooks = 16;

}  // namespace

FsError WindowsFileSystem::open(std::string_view path, OpenAccess access, Opening opening,
                                std::unique_ptr<FileHandle>* file) {
  ResolvedPath resolved = resolve_dos_path(path);
  if (resolved.error != FsError::None) return notes_.unresolved(resolved, path);
  DWORD disposition = opening == Opening::Existing ? OPEN_EXISTING : OPEN_ALWAYS;
  DWORD flags = FILE_ATTRIBUTE_NORMAL;
  if (opening != Opening::Existing) flags |= FILE_FLAG_OPEN_REPARSE_POINT;
  for (int look = 0; look < kLooks; ++look) {
    HANDLE handle = CreateFileA(resolved.native.c_str(), desired_access(access),
                                share_mode(opening), nullptr, disposition, flags, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return notes_.last_error(resolved.native);
    auto opened = std::make_unique<WindowsFile>(handle, resolved.native, &notes_);
    BY_HANDLE_FILE_INFORMATION info{};
    DWORD type = GetFileType(handle);
    if (type == FILE_TYPE_DISK && !GetFileInformationByHandle(handle, &info))
      return notes_.last_error(resolved.native);
    FsError kind = opened_file_kind(type, info, opening);
    if (kind == FsError::AccessDenied && opening == Opening::NewBatch &&
        !(info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
      opened.reset();
      if (!DeleteFileA(resolved.native.c_str()) && GetLastError() != ERROR_FILE_NOT_FOUND)
        return notes_.last_error(resolved.native);
      continue;
    }
    if (kind != FsError::None)
      return notes_.noted(
          kind, resolved.native,
          "not a plain file of its own (a device, a pipe, a link or a second name)");
    if (opening == Opening::NewBatch) {
      if (FsError error = opened->truncate(0); error != FsError::None) return error;
    }
    *file = std::move(opened);
    return FsError::None;
  }
  return FsError::ShareViolation;
}

FsError WindowsFileSystem::probe(std::string_view path, FileProbe* found) {
  *found = FileProbe{};
  ResolvedPath resolved = resolve_dos_path(path);
  if (resolved.error != FsError::None) return notes_.unresolved(resolved, path);
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (!GetFileAttributesExA(resolved.native.c_str(), GetFileExInfoStandard, &data)) {
    if (GetLastError() == ERROR_FILE_NOT_FOUND) return FsError::None;
    return notes_.last_error(resolved.native);
  }
  if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
    return notes_.noted(ERROR_ACCESS_DENIED, resolved.native);
  found->exists = true;
  found->bytes = (static_cast<std::uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
  return FsError::None;
}

FsError WindowsFileSystem::rename(std::string_view from, std::string_view to) {
  ResolvedPath source = resolve_dos_path(from);
  if (source.error != FsError::None) return notes_.unresolved(source, from);
  ResolvedPath target = resolve_dos_path(to);
  if (target.error != FsError::None) return notes_.unresolved(target, to);
  if (!MoveFileExA(source.native.c_str(), target.native.c_str(), MOVEFILE_REPLACE_EXISTING))
    return notes_.last_error(target.native);
  return FsError::None;
}

// The last name as the directory holds it; the rest stays as given.
std::string WindowsFileSystem::spelled(std::string_view path) {
  ResolvedPath resolved = resolve_dos_path(path);
  if (resolved.error != FsError::None || resolved.native.find_first_of("*?") != std::string::npos)
    return std::string(path);
  WIN32_FIND_DATAA entry;
  HANDLE find = FindFirstFileA(resolved.native.c_str(), &entry);
  if (find == INVALID_HANDLE_VALUE) return std::string(path);
  FindClose(find);
  std::size_t name = resolved.native.find_last_of("\\/:");
  name = name == std::string::npos ? 0 : name + 1;
  return resolved.native.substr(0, name) + entry.cFileName;
}

bool WindowsFileSystem::is_directory(std::string_view path) {
  ResolvedPath resolved = resolve_dos_path(path);
  if (resolved.error != FsError::None) return false;
  DWORD attributes = GetFileAttributesA(resolved.native.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

FsError WindowsFileSystem::remove(std::string_view path) {
  ResolvedPath resolved = resolve_dos_path(path);
  if (resolved.error != FsError::None) return notes_.unresolved(resolved, path);
  if (!DeleteFileA(resolved.native.c_str())) return notes_.last_error(resolved.native);
  return FsError::None;
}

}  // namespace bbs
