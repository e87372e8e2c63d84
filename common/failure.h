// Failures of file operations: the platform-neutral kinds that a platform
// reports, and the messages of the fatal report that they end a run with.
#pragma once

#include <string_view>

namespace bbs {

// What went wrong, as a platform reports it. Each platform maps its own
// error codes onto these in one table. A call's FsError is never dropped
// unseen: where a failure changes nothing (a clean-up on the way out), the
// call says so with (void).
// (Left as laid out: clang-format 14 reads the attribute as the start of a
// braced initialiser and indents the values as one.)
// clang-format off
enum class [[nodiscard]] FsError {
  None,
  PathNotFound,    // the directory part of the path does not exist
  AccessDenied,    // write-protected, read-only medium, a directory in the way
  ShareViolation,  // another program's share mode or lock excludes this
  NoFreeHandle,    // the process or the system has no file handle left
  FileNotFound,    // the file is not there (met by a removal; an opening creates it)
  DirectoryFull,   // the directory has no free entry for a new file
  DiskFull,        // a write or a creation was refused for want of space
  BadName,         // the path holds what no file name can hold
  DeviceError,     // the device behind the path failed
  NoSharing,       // the system cannot open files shared
};
// clang-format on

// The messages that end a run through the unforeseen-failure stop.
enum class Failure {
  PathNotFound,
  PathFileAccessError,
  PermissionDenied,
  TooManyFiles,
  DiskFull,
  BadFileName,
  DeviceIoError,
  AdvancedFeatureUnavailable,
  BadRecordNumber,
  IllegalFunctionCall,
};

std::string_view failure_message(Failure failure);

// How a file was being opened: a refusal for want of a handle reads
// differently for a shared opening and for an output opening.
enum class OpeningKind { Shared, Output };

// An opening creates a file that is not there, so a want of space while
// opening is a directory with no room for one more entry.
Failure failure_of_opening(FsError error, OpeningKind kind);
Failure failure_of_transfer(FsError error);  // a read, write, size or close
Failure failure_of_removal(FsError error);

// Whether a removal left the file gone: one that was gone already counts,
// since another program may remove it first.
bool file_gone_after_removal(FsError error);

}  // namespace bbs
