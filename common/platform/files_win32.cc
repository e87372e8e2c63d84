// The file system of a Windows machine: files opened with real share modes
// through the wide-character calls (a home of any length), the checks of
// platform.h on every name written through, another program's passing hold
// waited out, and every failure reported as a kind with the system's own
// account of it.
#include "files_win32.h"

#include <windows.h>

#include <string>

#include "opening_rules_win32.h"
#include "wide_path_win32.h"
#include "win32_calls.h"

namespace bbs {

// Another program's share mode that excludes this opening (the host's
// record update, a scanner, another run) is waited out.
FsError WindowsFileSystem::open(std::string_view path, OpenAccess access, Opening opening,
                                std::unique_ptr<FileHandle>* file) {
  ResolvedPath resolved = resolve_dos_path(path);
  if (resolved.error != FsError::None) return notes_.unresolved(resolved, path);
  return waits_.waited(
      notes_, [&] { return open_once(notes_, waits_, resolved.native, access, opening, file); });
}

FsError WindowsFileSystem::probe(std::string_view path, FileProbe* found) {
  *found = FileProbe{};
  ResolvedPath resolved = resolve_dos_path(path);
  if (resolved.error != FsError::None) return notes_.unresolved(resolved, path);
  WIN32_FILE_ATTRIBUTE_DATA data{};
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
  WIN32_FIND_DATAW entry{};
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
