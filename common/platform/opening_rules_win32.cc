// The opening rules of a Windows machine: the access and share mode of each
// kind of opening, what an opening for writing refuses (a device, a link, a
// second name, a user file of another owner) and the batch file made new.
#include "opening_rules_win32.h"

#include <windows.h>

#include <memory>
#include <string>

#include "failure_notes_win32.h"
#include "file_handle_win32.h"
#include "file_kind_win32.h"
#include "owner_win32.h"
#include "wide_path_win32.h"

namespace bbs {

namespace {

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

// Created new, so that it belongs to the user running and nothing that
// stood at the name is written through.
FsError open_new_batch(FailureNotes& notes, LockWaits& waits, const std::string& native,
                       std::unique_ptr<FileHandle>* file) {
  std::wstring name = wide_path(native);
  BY_HANDLE_FILE_INFORMATION identity{};
  bool replaced = false;
  HANDLE handle =
      CreateFileW(name.c_str(), GENERIC_WRITE, share_mode(Opening::NewBatch), nullptr, CREATE_NEW,
                  FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    DWORD code = GetLastError();
    if (!found_there(code)) return notes.noted(code, native);
    if (FsError error = replace_found(notes, native, name, &handle, &identity);
        error != FsError::None)
      return error;
    replaced = true;
  }
  auto opened = std::make_unique<WindowsFile>(handle, native, &notes, &waits);
  if (replaced) opened->known_as(identity);
  if (GetFileType(handle) != FILE_TYPE_DISK)
    return notes.noted(FsError::DeviceError, native, "a device stands at the name");
  *file = std::move(opened);
  return FsError::None;
}

}  // namespace

FsError open_once(FailureNotes& notes, LockWaits& waits, const std::string& native,
                  OpenAccess access, Opening opening, std::unique_ptr<FileHandle>* file) {
  if (opening == Opening::NewBatch) return open_new_batch(notes, waits, native, file);
  DWORD disposition = opening == Opening::Existing ? OPEN_EXISTING : OPEN_ALWAYS;
  DWORD flags = FILE_ATTRIBUTE_NORMAL;
  if (opening != Opening::Existing) flags |= FILE_FLAG_OPEN_REPARSE_POINT;
  std::wstring name = wide_path(native);
  HANDLE handle = CreateFileW(name.c_str(), desired_access(access), share_mode(opening), nullptr,
                              disposition, flags, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return notes.last_error(native);
  auto opened = std::make_unique<WindowsFile>(handle, native, &notes, &waits);
  BY_HANDLE_FILE_INFORMATION info{};
  DWORD type = GetFileType(handle);
  if (type == FILE_TYPE_DISK && !GetFileInformationByHandle(handle, &info))
    return notes.last_error(native);
  if (FsError kind = opened_file_kind(type, info, opening); kind != FsError::None)
    return notes.noted(kind, native,
                       "not a plain file of its own (a device, a pipe, a link or a second name)");
  bool written = opening == Opening::Existing && access != OpenAccess::ReadOnly;
  if (written && !owned_by_trusted_user(handle, home_of_user_file(name)))
    return notes.noted(FsError::AccessDenied, native, "the file belongs to another user");
  *file = std::move(opened);
  return FsError::None;
}

}  // namespace bbs
