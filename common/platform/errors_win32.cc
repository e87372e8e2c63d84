/*
 * Sorts Windows error codes into FsError kinds with one switch that keeps no state and makes no
 * system call, so the caller must fetch the code before another call replaces it.
 */
#include "errors_win32.h"

#include <windows.h>

namespace bbs {

FsError win32_error_kind(std::uint32_t code) {
  switch (code) {
    case ERROR_SUCCESS:
      return FsError::None;
    case ERROR_FILE_NOT_FOUND:
      return FsError::FileNotFound;
    // A directory, drive or share that cannot be reached counts as a missing path, apart from a
    // missing file in a directory that was found.
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_DRIVE:
    case ERROR_BAD_NETPATH:
    case ERROR_BAD_NET_NAME:
      return FsError::PathNotFound;
    // A name already taken falls in with refusals: ERROR_FILE_EXISTS (80) gives AccessDenied, so a
    // caller that must tell a collision apart has to test the raw code first.
    case ERROR_ACCESS_DENIED:
    case ERROR_WRITE_PROTECT:
    case ERROR_INVALID_HANDLE:
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
    case ERROR_DELETE_PENDING:
    case ERROR_CURRENT_DIRECTORY:
      return FsError::AccessDenied;
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
    case ERROR_SHARING_BUFFER_EXCEEDED:
    case ERROR_USER_MAPPED_FILE:
      return FsError::ShareViolation;
    case ERROR_TOO_MANY_OPEN_FILES:
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_NO_SYSTEM_RESOURCES:
      return FsError::NoFreeHandle;
    case ERROR_CANNOT_MAKE:
      return FsError::DirectoryFull;
    case ERROR_HANDLE_DISK_FULL:
    case ERROR_DISK_FULL:
    case ERROR_FILE_TOO_LARGE:
      return FsError::DiskFull;
    case ERROR_INVALID_NAME:
    case ERROR_BAD_PATHNAME:
    case ERROR_FILENAME_EXCED_RANGE:
    case ERROR_DIRECTORY:
    case ERROR_INVALID_PARAMETER:
      return FsError::BadName;
    case ERROR_NOT_READY:
    case ERROR_BAD_UNIT:
    case ERROR_CRC:
    case ERROR_SEEK:
    case ERROR_SECTOR_NOT_FOUND:
    case ERROR_WRITE_FAULT:
    case ERROR_READ_FAULT:
    case ERROR_GEN_FAILURE:
    case ERROR_IO_DEVICE:
    case ERROR_BAD_COMMAND:
      return FsError::DeviceError;
    case ERROR_NOT_SUPPORTED:
      return FsError::NoSharing;
    // An unlisted code still counts as a failure; only ERROR_SUCCESS gives None.
    default:
      return FsError::AccessDenied;
  }
}

}  // namespace bbs
