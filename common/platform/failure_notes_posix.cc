// The account of a failure on a POSIX machine, in the system's own words
// and with the path it would show.
#include "failure_notes_posix.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

#include "posix_calls.h"

namespace bbs {

// Each failure becomes one SystemAccount in `latest`, replacing the one before, and its kind is
// returned so a caller can note and return in one step. The other methods end in the noted() that
// takes a reason, which makes the path absolute here; if the working directory cannot be read, the
// path stays as given.
std::string absolute_path(const std::string& native) {
  if (!native.empty() && native[0] == '/') return native;
  char* directory = getcwd(nullptr, 0);
  if (!directory) return native;
  std::string whole = directory;
  std::free(directory);
  if (whole.back() != '/') whole += '/';
  return whole + native;
}

FsError FailureNotes::noted(FsError kind, const std::string& native, const char* reason) {
  latest = SystemAccount{kind, absolute_path(native), reason};
  return kind;
}

FsError FailureNotes::noted(int code, const std::string& native) {
  return noted(error_kind(code), native, std::strerror(code));
}

FsError FailureNotes::unresolved(const ResolvedPath& resolved, std::string_view path) {
  // The text asked for is shown, since a failed resolution leaves no native path.
  std::string shown(path);
  std::replace(shown.begin(), shown.end(), '\\', '/');
  return noted(resolved.error, shown,
               std::strerror(resolved.error == FsError::BadName ? ENAMETOOLONG : ENOENT));
}

FsError FailureNotes::not_plain(FsError kind, const std::string& native) {
  if (kind == FsError::AccessDenied) return noted(EISDIR, native);
  return noted(kind, native, "not a plain file (a pipe, a socket or a device)");
}

FsError FailureNotes::unreached(const Place& place) {
  // The refusal is looked at first, so its own words are kept instead of the system's for an error
  // code.
  if (place.refusal) return noted(FsError::AccessDenied, place.shown, place.refusal);
  return noted(place.failure, place.shown);
}

}  // namespace bbs
