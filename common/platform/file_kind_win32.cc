/*
 * Judges an opened file from its type and attributes; the first test that fails decides the kind.
 */
#include "file_kind_win32.h"

namespace bbs {

FsError opened_file_kind(DWORD file_type, const BY_HANDLE_FILE_INFORMATION& info, Opening opening) {
  if (file_type != FILE_TYPE_DISK) return FsError::DeviceError;
  if (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) return FsError::AccessDenied;
  // Existing openings stop here, so reparse points and extra hard links are accepted for them.
  if (opening == Opening::Existing) return FsError::None;
  if (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) return FsError::AccessDenied;
  if (info.nNumberOfLinks != 1) return FsError::AccessDenied;
  return FsError::None;
}

}  // namespace bbs
