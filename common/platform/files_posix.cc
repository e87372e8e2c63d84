// The file system of a POSIX machine: host files opened as they are, the
// logs and the batch file opened by the rule for names written through, and
// every failure reported as a kind with the system's own account of it.
#include "files_posix.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <utility>

#include "file_handle_posix.h"
#include "name_look_posix.h"
#include "opening_rules_posix.h"
#include "posix_calls.h"

namespace bbs {

FsError PosixFileSystem::open(std::string_view path, OpenAccess access, Opening opening,
                              std::unique_ptr<FileHandle>* file) {
  if (path.find('\0') != std::string_view::npos) return notes_.noted(ENAMETOOLONG, "");
  std::unique_ptr<PosixFile> opened;
  if (opening == Opening::Existing && access == OpenAccess::ReadOnly) {
    FsError error = open_for_reading(notes_, walk_, path, access, &opened);
    if (error == FsError::None && refused_path_ == path) opened->refused_writing(refused_);
    *file = std::move(opened);
    return error;
  }
  if (opening == Opening::NewBatch) {
    Place place = walk_.find(path);
    if (place.failure != 0) return notes_.unreached(place);
    // Another run that holds the file is near its end: it is waited out.
    std::uint32_t waited = 0;
    FsError error = wait_out_passing_lock(
        timer_, lock_wait_ms_, [&] { return open_new_batch(notes_, walk_, place, file); }, &waited);
    if (error == FsError::ShareViolation) notes_.latest.waited_ms = waited;
    return error;
  }
  FsError error = open_for_writing(notes_, walk_, look_up(walk_, path), access, opening, &opened);
  refused_path_ = error == FsError::AccessDenied ? std::string(path) : std::string();
  refused_ = notes_.latest;
  *file = std::move(opened);
  return error;
}

// A name there as spelled is looked at once. A link that the rule does not
// follow is there all the same: the opening that comes next says why it is
// refused.
FsError PosixFileSystem::probe(std::string_view path, FileProbe* found) {
  *found = FileProbe{};
  Looked probing = look_through(walk_, look_up(walk_, path), true);
  if (probing.place.failure != 0) return notes_.unreached(probing.place);
  if (probing.failure != 0)
    return probing.failure == ENOENT ? FsError::None
                                     : notes_.noted(probing.failure, probing.place.shown);
  if (FsError kind = plain_file_kind(probing.info); kind != FsError::None)
    return notes_.not_plain(kind, probing.place.shown);
  found->exists = true;
  found->bytes = static_cast<std::uint64_t>(probing.info.st_size);
  return FsError::None;
}

std::string PosixFileSystem::spelled(std::string_view path) {
  ResolvedPath resolved = resolve_dos_path(path);
  return resolved.error == FsError::None ? resolved.native : std::string(path);
}

std::vector<std::string> PosixFileSystem::spellings(std::string_view path) {
  return dos_spellings(path);
}

bool PosixFileSystem::is_directory(std::string_view path) {
  ResolvedPath resolved = resolve_dos_path(path);
  struct stat info {};
  return resolved.error == FsError::None &&
         retried([&] { return stat(resolved.native.c_str(), &info); }) == 0 &&
         S_ISDIR(info.st_mode);
}

FsError PosixFileSystem::remove(std::string_view path) {
  Looked named = look_up(walk_, path);
  if (named.place.failure != 0) return notes_.unreached(named.place);
  const struct stat& info = named.info;
  if (named.failure == 0 && !S_ISREG(info.st_mode) && !S_ISLNK(info.st_mode) &&
      !S_ISDIR(info.st_mode))
    return notes_.not_plain(FsError::DeviceError, named.place.shown);
  // The folders were found, so a name that is not there is the file's.
  if (retried([&] { return unlinkat(named.place.folder, named.place.name.c_str(), 0); }) != 0)
    return errno == ENOENT ? FsError::FileNotFound : notes_.noted(errno, named.place.shown);
  return FsError::None;
}

// A file there under its name as spelled is moved without a look at it.
FsError PosixFileSystem::rename(std::string_view from, std::string_view to) {
  Looked target = look_up(walk_, to);
  if (target.place.failure != 0) {
    // The source's own fault is told first.
    Place source = walk_.find(from);
    return notes_.unreached(source.failure != 0 ? source : target.place);
  }
  Place source = walk_.find(from);
  if (source.failure != 0) return notes_.unreached(source);
  const Place& into = target.place;
  int failure = tried_at(walk_, source, [&](int folder, const char* name) {
    return renameat(folder, name, into.folder, into.name.c_str());
  });
  if (failure != 0) return notes_.noted(failure, into.shown);
  return FsError::None;
}

}  // namespace bbs
