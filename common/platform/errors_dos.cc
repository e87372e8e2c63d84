// The table of DOS's error codes (INT 21h, AX on a carry).
#include "errors_dos.h"

namespace bbs {

namespace {

// Both public lookups go through found(), which scans one table pairing a code with its kind and
// DOS's words. A code with no row gets DeviceError and the words "DOS error", so callers need no
// check of their own.
struct DosError {
  std::uint16_t code;
  FsError kind;
  const char* reason;
};

// Several codes share a kind: 3 and 15 are both PathNotFound, and only the reason tells a missing
// path from a bad drive.
constexpr DosError kErrors[] = {
    {1, FsError::NoSharing, "Invalid function"},
    {2, FsError::FileNotFound, "File not found"},
    {3, FsError::PathNotFound, "Path not found"},
    {4, FsError::NoFreeHandle, "Too many open files"},
    {5, FsError::AccessDenied, "Access denied"},
    {6, FsError::DeviceError, "Invalid handle"},
    {15, FsError::PathNotFound, "Invalid drive"},
    {19, FsError::AccessDenied, "Disk write-protected"},
    {21, FsError::DeviceError, "Drive not ready"},
    {25, FsError::DeviceError, "Seek error"},
    {29, FsError::DeviceError, "Write fault"},
    {30, FsError::DeviceError, "Read fault"},
    {32, FsError::ShareViolation, "Sharing violation"},
    {33, FsError::ShareViolation, "Lock violation"},
    {39, FsError::DiskFull, "Disk full"},
    {80, FsError::AccessDenied, "File exists"},
    {82, FsError::DirectoryFull, "Cannot make directory entry"},
    {123, FsError::BadName, "Invalid file name"},
};

// Null when no row has the code; otherwise a pointer into the static table, valid for the whole
// run.
const DosError* found(std::uint16_t code) {
  for (const DosError& e : kErrors)
    if (e.code == code) return &e;
  return nullptr;
}

}  // namespace

FsError dos_error_kind(std::uint16_t code) {
  const DosError* e = found(code);
  return e ? e->kind : FsError::DeviceError;
}

const char* dos_error_reason(std::uint16_t code) {
  const DosError* e = found(code);
  return e ? e->reason : "DOS error";
}

}  // namespace bbs
