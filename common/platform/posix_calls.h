// What the POSIX services share: the one table from the system's error codes
// to the kinds of failure, and the call made again when a signal cuts it short.
#pragma once

#include <cerrno>

#include "failure.h"

namespace bbs {

// The one table from the system's error codes to the kinds of failure.
inline FsError error_kind(int code) {
  switch (code) {
    case 0:
      return FsError::None;
    case ENOENT:
    case ENOTDIR:
    case ELOOP:
      return FsError::PathNotFound;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
    case ETXTBSY:
      return FsError::AccessDenied;
    case EAGAIN:
    case EBUSY:
      return FsError::ShareViolation;
    case EMFILE:
    case ENFILE:
      return FsError::NoFreeHandle;
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
      return FsError::DiskFull;
    case ENAMETOOLONG:
    case EILSEQ:
    case EINVAL:
      return FsError::BadName;
    case EIO:
    case ENXIO:
    case ENODEV:
      return FsError::DeviceError;
    default:
      return FsError::AccessDenied;
  }
}

// A system call started again when a signal cuts it short.
template <typename Call>
auto retried(Call call) {
  decltype(call()) result;
  do {
    result = call();
  } while (result == -1 && errno == EINTR);
  return result;
}

}  // namespace bbs
