/*
 * Turns a platform's error kind into the failure that ends a run, and a failure into its message.
 * The functions for opening, transfer and removal share one table, common_failure, and differ in
 * the kinds they keep from it or add to it. What none of them recognises becomes
 * PathFileAccessError.
 */
#include "failure.h"

namespace bbs {

std::string_view failure_message(Failure failure) {
  switch (failure) {
    case Failure::PathNotFound:
      return "Path not found";
    case Failure::PathFileAccessError:
      return "Path/File access error";
    case Failure::PermissionDenied:
      return "Permission denied";
    case Failure::TooManyFiles:
      return "Too many files";
    case Failure::DiskFull:
      return "Disk full";
    case Failure::BadFileName:
      return "Bad file name";
    case Failure::DeviceIoError:
      return "Device I/O error";
    case Failure::AdvancedFeatureUnavailable:
      return "Advanced feature unavailable";
    case Failure::BadRecordNumber:
      return "Bad record number";
    case Failure::IllegalFunctionCall:
      return "Illegal function call";
  }
  // Reached only by a value that is none of the enumerators.
  return "Path/File access error";
}

namespace {

// The kinds that read the same whatever was being done.
bool common_failure(FsError error, Failure* out) {
  switch (error) {
    case FsError::PathNotFound:
    case FsError::FileNotFound:
      *out = Failure::PathNotFound;
      return true;
    case FsError::ShareViolation:
      *out = Failure::PermissionDenied;
      return true;
    case FsError::DiskFull:
      *out = Failure::DiskFull;
      return true;
    case FsError::BadName:
      *out = Failure::BadFileName;
      return true;
    case FsError::DeviceError:
      *out = Failure::DeviceIoError;
      return true;
    case FsError::NoSharing:
      *out = Failure::AdvancedFeatureUnavailable;
      return true;
    // AccessDenied, NoFreeHandle, DirectoryFull and None end here with *out unset, so a caller may
    // read it only after true.
    default:
      return false;
  }
}

}  // namespace

Failure failure_of_opening(FsError error, OpeningKind kind) {
  // Has to precede common_failure, which would turn DiskFull into Failure::DiskFull.
  if (error == FsError::DirectoryFull || error == FsError::DiskFull) return Failure::TooManyFiles;
  Failure failure;
  if (common_failure(error, &failure)) return failure;
  // A shared opening without a handle falls through to PathFileAccessError.
  if (error == FsError::NoFreeHandle && kind == OpeningKind::Output) return Failure::TooManyFiles;
  return Failure::PathFileAccessError;
}

Failure failure_of_transfer(FsError error) {
  Failure failure;
  if (common_failure(error, &failure)) return failure;
  return Failure::PathFileAccessError;
}

Failure failure_of_removal(FsError error) {
  Failure failure;
  // DiskFull is kept from the shared table, so a removal reports it as PathFileAccessError.
  if (error != FsError::DiskFull && common_failure(error, &failure)) return failure;
  return Failure::PathFileAccessError;
}

bool file_gone_after_removal(FsError error) {
  return error == FsError::None || error == FsError::FileNotFound;
}

}  // namespace bbs
