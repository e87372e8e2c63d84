// What a dry run asks of the POSIX file system before anything is opened:
// whether the user running may write a file of the home (access(2) with the
// effective ids, as the opening would judge), and the path the operator is
// shown for a file the run missed or read.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "dos_path.h"
#include "files_posix.h"
#include "posix_calls.h"

namespace bbs {

std::string PosixFileSystem::shown_path(std::string_view path) {
  ResolvedPath resolved = resolve_dos_path(path);
  return absolute_path(resolved.error == FsError::None ? resolved.native : with_slashes(path));
}

// A file that is there must be writable itself; one that is not needs a
// folder that takes a new name. A refusal names the file, as the opening
// that creates it would.
FsError PosixFileSystem::may_write(std::string_view path) {
  ResolvedPath resolved = resolve_dos_path(path);
  if (resolved.error != FsError::None) return notes_.unresolved(resolved, path);
  const std::string& native = resolved.native;
  if (retried([&] { return faccessat(AT_FDCWD, native.c_str(), W_OK, AT_EACCESS); }) == 0)
    return FsError::None;
  if (errno != ENOENT) return notes_.noted(errno, native);
  std::string folder = native.substr(0, native.find_last_of('/') + 1);
  if (folder.empty()) folder = ".";
  if (retried([&] { return faccessat(AT_FDCWD, folder.c_str(), W_OK | X_OK, AT_EACCESS); }) == 0)
    return FsError::None;
  return notes_.noted(errno, native);
}

}  // namespace bbs
