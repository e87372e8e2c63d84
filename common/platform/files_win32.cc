// The file system of a Windows machine: files opened with real share modes
// through the wide-character calls (a home of any length), the checks of
// platform.h on every name written through, another program's passing hold
// waited out, and every failure reported as a kind with the system's own
// account of it.
#include "files_win32.h"

#include <windows.h>

#include <algorithm>
#include <string>

#include "errors_win32.h"
#include "file_kind_win32.h"
#include "owner_win32.h"
#include "wide_path_win32.h"
#include "win32_calls.h"

namespace bbs {

namespace {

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
  (void)noted(code, std::string(path));  // only the account: its kind is the resolver's
  latest.kind = resolved.error;
  return resolved.error;
}

FsError LockWaits::waited(FailureNotes& notes, const std::function<FsError()>& attempt) {
  std::uint32_t waited_ms = 0;
  FsError error = wait_out_passing_lock(timer, limit_ms, attempt, &waited_ms);
  if (error == FsError::ShareViolation) notes.latest.waited_ms = waited_ms;
  return error;
}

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

class WindowsFile : public FileHandle {
 public:
  WindowsFile(HANDLE handle, std::string native, FailureNotes* notes, LockWaits* waits)
      : handle_(handle), native_(std::move(native)), notes_(notes), waits_(waits) {}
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

  // The offset of a read is set with the file pointer, not given in an
  // OVERLAPPED record: a read with a record may owe a completion port its
  // news, and Wine asks its server about that on every such read, a round
  // trip that cost a scan of the user file more than the reading did.
  FsError read_at(std::uint64_t offset, std::uint8_t* data, std::size_t count,
                  std::size_t* got) override {
    *got = 0;
    while (*got < count) {
      DWORD n = 0;
      // A range that another program has locked for a moment is waited for.
      FsError error = waits_->waited(*notes_, [&] {
        LARGE_INTEGER at;
        at.QuadPart = static_cast<LONGLONG>(offset + *got);
        DWORD ask = static_cast<DWORD>(std::min(count - *got, kLargestTransfer));
        if (SetFilePointerEx(handle_, at, nullptr, FILE_BEGIN) &&
            (ReadFile(handle_, data + *got, ask, &n, nullptr) ||
             GetLastError() == ERROR_HANDLE_EOF))
          return FsError::None;
        return notes_->last_error(native_);
      });
      if (error != FsError::None) return error;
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

  // What the file was as it was made: Wine gives a file moved while open
  // no volume serial any more.
  void known_as(const BY_HANDLE_FILE_INFORMATION& identity) {
    identity_ = identity;
    identity_known_ = true;
  }

  // The same volume and file index as the file the path names now.
  FsError still_named(std::string_view path, bool* same) override {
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
    BY_HANDLE_FILE_INFORMATION theirs;
    bool known = (identity_known_ || GetFileInformationByHandle(handle_, &mine)) &&
                 GetFileInformationByHandle(named, &theirs);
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

  bool on_disk() const { return GetFileType(handle_) == FILE_TYPE_DISK; }

  HANDLE handle_;
  std::string native_;
  FailureNotes* notes_;
  LockWaits* waits_;
  BY_HANDLE_FILE_INFORMATION identity_{};
  bool identity_known_ = false;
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

// How often a name that keeps changing under the opening is looked at
// again before the opening gives up.
constexpr int kLooks = 16;

// The user file stands in the home's Data folder: the home is the folder
// two names up.
std::wstring home_of_user_file(const std::wstring& name) {
  std::size_t folder = name.find_last_of(L'\\');
  if (folder == std::wstring::npos || folder == 0) return name;
  std::size_t home = name.find_last_of(L'\\', folder - 1);
  return name.substr(0, (home == std::wstring::npos ? folder : home) + 1);
}

// A number in wide digits, without the C library's wide printing, which
// would bring imports the oldest Windows may lack.
std::wstring decimal(DWORD number) {
  std::wstring digits;
  do {
    digits.insert(digits.begin(), static_cast<wchar_t>(L'0' + number % 10));
    number /= 10;
  } while (number != 0);
  return digits;
}

bool found_there(DWORD code) {
  return code == ERROR_FILE_EXISTS || code == ERROR_ALREADY_EXISTS;
}

// Whatever stands at the batch file's name: a file that another run holds
// (which shares no writing) refuses the look at it as a share violation; a
// folder, a file that may not be written and a device are refused too.
// Anything else (a file a killed run left, one another user put there, a
// link) gives way to a new file of the run's own, made beside it and moved
// over the name: under Wine a Unix link shows as the file it leads to, and
// removing it would remove that file, where a move over the name takes the
// link away and leaves its target alone.
FsError replace_found(FailureNotes& notes, const std::string& native, const std::wstring& name,
                      HANDLE* made, BY_HANDLE_FILE_INFORMATION* identity) {
  HANDLE found = CreateFileW(name.c_str(), FILE_WRITE_DATA,
                             FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                             OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (found == INVALID_HANDLE_VALUE) {
    // Not found: a link that leads nowhere, or gone meanwhile.
    if (DWORD code = GetLastError(); code != ERROR_FILE_NOT_FOUND) return notes.noted(code, native);
  } else {
    DWORD type = GetFileType(found);
    CloseHandle(found);
    if (type != FILE_TYPE_DISK)
      return notes.noted(FsError::DeviceError, native, "a device stands at the name");
  }
  std::wstring run = decimal(GetCurrentProcessId());
  for (int look = 0; look < kLooks; ++look) {
    std::wstring aside = name + L"~" + run + L"-" + decimal(static_cast<DWORD>(look));
    HANDLE handle =
        CreateFileW(aside.c_str(), GENERIC_WRITE, share_mode(Opening::NewBatch), nullptr,
                    CREATE_NEW, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
      if (DWORD code = GetLastError(); !found_there(code)) return notes.noted(code, native);
      continue;
    }
    if (!GetFileInformationByHandle(handle, identity)) {
      DWORD code = GetLastError();
      CloseHandle(handle);
      DeleteFileW(aside.c_str());
      return notes.noted(code, native);
    }
    if (MoveFileExW(aside.c_str(), name.c_str(), MOVEFILE_REPLACE_EXISTING)) {
      *made = handle;
      return FsError::None;
    }
    DWORD code = GetLastError();
    CloseHandle(handle);
    DeleteFileW(aside.c_str());
    return notes.noted(code, native);
  }
  return notes.noted(FsError::AccessDenied, native, "no name beside it was free");
}

}  // namespace

// Created new, so that it belongs to the user running and nothing that
// stood at the name is written through.
FsError WindowsFileSystem::open_new_batch(const std::string& native,
                                          std::unique_ptr<FileHandle>* file) {
  std::wstring name = wide_path(native);
  BY_HANDLE_FILE_INFORMATION identity{};
  bool replaced = false;
  HANDLE handle =
      CreateFileW(name.c_str(), GENERIC_WRITE, share_mode(Opening::NewBatch), nullptr, CREATE_NEW,
                  FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    DWORD code = GetLastError();
    if (!found_there(code)) return notes_.noted(code, native);
    if (FsError error = replace_found(notes_, native, name, &handle, &identity);
        error != FsError::None)
      return error;
    replaced = true;
  }
  auto opened = std::make_unique<WindowsFile>(handle, native, &notes_, &waits_);
  if (replaced) opened->known_as(identity);
  if (GetFileType(handle) != FILE_TYPE_DISK)
    return notes_.noted(FsError::DeviceError, native, "a device stands at the name");
  *file = std::move(opened);
  return FsError::None;
}

FsError WindowsFileSystem::open_once(const std::string& native, OpenAccess access, Opening opening,
                                     std::unique_ptr<FileHandle>* file) {
  if (opening == Opening::NewBatch) return open_new_batch(native, file);
  DWORD disposition = opening == Opening::Existing ? OPEN_EXISTING : OPEN_ALWAYS;
  DWORD flags = FILE_ATTRIBUTE_NORMAL;
  if (opening != Opening::Existing) flags |= FILE_FLAG_OPEN_REPARSE_POINT;
  std::wstring name = wide_path(native);
  HANDLE handle = CreateFileW(name.c_str(), desired_access(access), share_mode(opening), nullptr,
                              disposition, flags, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return notes_.last_error(native);
  auto opened = std::make_unique<WindowsFile>(handle, native, &notes_, &waits_);
  BY_HANDLE_FILE_INFORMATION info{};
  DWORD type = GetFileType(handle);
  if (type == FILE_TYPE_DISK && !GetFileInformationByHandle(handle, &info))
    return notes_.last_error(native);
  if (FsError kind = opened_file_kind(type, info, opening); kind != FsError::None)
    return notes_.noted(kind, native,
                        "not a plain file of its own (a device, a pipe, a link or a second name)");
  bool written = opening == Opening::Existing && access != OpenAccess::ReadOnly;
  if (written && !owned_by_trusted_user(handle, home_of_user_file(name)))
    return notes_.noted(FsError::AccessDenied, native, "the file belongs to another user");
  *file = std::move(opened);
  return FsError::None;
}

// Another program's share mode that excludes this opening (the host's
// record update, a scanner, another run) is waited out.
FsError WindowsFileSystem::open(std::string_view path, OpenAccess access, Opening opening,
                                std::unique_ptr<FileHandle>* file) {
  ResolvedPath resolved = resolve_dos_path(path);
  if (resolved.error != FsError::None) return notes_.unresolved(resolved, path);
  return waits_.waited(notes_, [&] { return open_once(resolved.native, access, opening, file); });
}

FsError WindowsFileSystem::probe(std::string_view path, FileProbe* found) {
  *found = FileProbe{};
  ResolvedPath resolved = resolve_dos_path(path);
  if (resolved.error != FsError::None) return notes_.unresolved(resolved, path);
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (!GetFileAttributesExW(wide_path(resolved.native).c_str(), GetFileExInfoStandard, &data)) {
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
  std::wstring from_name = wide_path(source.native);
  std::wstring to_name = wide_path(target.native);
  DWORD code = ERROR_SUCCESS;
  FsError error = waits_.waited(notes_, [&] {
    if (MoveFileExW(from_name.c_str(), to_name.c_str(), MOVEFILE_REPLACE_EXISTING))
      return FsError::None;
    code = GetLastError();
    FsError kind = notes_.noted(code, target.native);
    // An old batch that a program still holds with delete sharing (cmd.exe
    // running it, a scanner) stays at its name until that program lets go:
    // a refusal that the wait may see end.
    return code == ERROR_ACCESS_DENIED ? FsError::ShareViolation : kind;
  });
  if (error == FsError::ShareViolation && code == ERROR_ACCESS_DENIED) {
    notes_.latest.kind = FsError::AccessDenied;
    return FsError::AccessDenied;
  }
  return error;
}

// The last name as the directory holds it; the rest stays as given.
std::string WindowsFileSystem::spelled(std::string_view path) {
  ResolvedPath resolved = resolve_dos_path(path);
  if (resolved.error != FsError::None || resolved.native.find_first_of("*?") != std::string::npos)
    return std::string(path);
  WIN32_FIND_DATAW entry;
  HANDLE find = FindFirstFileW(wide_path(resolved.native).c_str(), &entry);
  if (find == INVALID_HANDLE_VALUE) return std::string(path);
  FindClose(find);
  std::size_t name = resolved.native.find_last_of("\\/:");
  name = name == std::string::npos ? 0 : name + 1;
  return resolved.native.substr(0, name) + narrow_name(entry.cFileName);
}

bool WindowsFileSystem::is_directory(std::string_view path) {
  ResolvedPath resolved = resolve_dos_path(path);
  if (resolved.error != FsError::None) return false;
  DWORD attributes = GetFileAttributesW(wide_path(resolved.native).c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

FsError WindowsFileSystem::remove(std::string_view path) {
  ResolvedPath resolved = resolve_dos_path(path);
  if (resolved.error != FsError::None) return notes_.unresolved(resolved, path);
  std::wstring name = wide_path(resolved.native);
  // An old batch held by a program that shares no removal is waited for.
  return waits_.waited(notes_, [&] {
    if (DeleteFileW(name.c_str())) return FsError::None;
    return notes_.last_error(resolved.native);
  });
}

}  // namespace bbs
