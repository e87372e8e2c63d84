// The account of a failure on a Windows machine, in the system's own words,
// and the wait for another program's passing hold.
#include "failure_notes_win32.h"

#include <windows.h>

#include <string>

#include "errors_win32.h"
#include "wide_path_win32.h"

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

}  // namespace bbs
