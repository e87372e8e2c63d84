// The file system of a POSIX machine: host files opened as they are, the
// logs and the batch file opened by the rule for names written through, and
// every failure reported as a kind with the system's own account of it.
#include "files_posix.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>

#include "posix_calls.h"
#include "record_hold.h"

namespace bbs {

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
  std::string shown(path);
  std::replace(shown.begin(), shown.end(), '\\', '/');
  return noted(resolved.error, shown,
               std::strerror(resolved.error == FsError::BadName ? ENAMETOOLONG : ENOENT));
}

FsError FailureNotes::not_plain(FsError kind, const std::string& native) {
  if (kind == FsError::AccessDenied) return noted(EISDIR, native);
  return noted(kind, native, "not a plain file (a pipe, a socket or a device)");
}

namespace {

// One read or write, started again when a signal cuts it short; `moved`
// gets the bytes it carried.
template <typename Call>
FsError transferred(Call call, std::size_t* moved) {
  ssize_t n = retried(call);
  if (n < 0) return error_kind(errno);
  *moved = static_cast<std::size_t>(n);
  return FsError::None;
}

bool same_file(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Only plain files are opened: a pipe or a device at a file's name would
// hold the run (the user file open) until something answers at its other end.
FsError plain_file_kind(const struct stat& info) {
  if (S_ISDIR(info.st_mode)) return FsError::AccessDenied;
  if (!S_ISREG(info.st_mode)) return FsError::DeviceError;
  return FsError::None;
}

// A link that another user made could turn a write anywhere; one that the
// administrator or the user running made says where the file is meant to be.
bool trusted_owner(uid_t owner) {
  return owner == 0 || owner == geteuid();
}

// A call on a name (lstat, stat, open, rename) made under the name as
// spelled, and under the name as DOS would find it only when nothing is
// there as spelled: each look at a name is a round trip on a network share,
// and most names are there as spelled.
struct Tried {
  FsError error = FsError::None;  // the path could not be resolved
  std::string native;             // the name the call was made on last
  int failure = 0;                // the call's errno; 0 when it succeeded
};

// `call` takes the native name and gives -1 with errno set when it fails.
template <typename Call>
Tried tried_as_spelled(std::string_view path, Call call) {
  Tried tried;
  if (path.find('\0') == std::string_view::npos) {
    tried.native = with_slashes(path);
    if (!tried.native.empty() && retried([&] { return call(tried.native.c_str()); }) != -1)
      return tried;
    tried.failure = tried.native.empty() ? ENOENT : errno;
    // A name the system cannot look at counts as there: its failure stands.
    if (tried.failure != ENOENT && tried.failure != ENOTDIR) return tried;
  }
  ResolvedPath resolved = resolve_dos_path_not_there(path);
  tried.error = resolved.error;
  if (resolved.error != FsError::None || resolved.native == tried.native) return tried;
  tried.native = std::move(resolved.native);
  tried.failure = retried([&] { return call(tried.native.c_str()); }) != -1 ? 0 : errno;
  return tried;
}

// What lstat shows at a name.
struct Looked : Tried {
  struct stat info {};
};

Looked look_up(std::string_view path) {
  struct stat info {};
  Tried tried = tried_as_spelled(path, [&](const char* name) { return lstat(name, &info); });
  return Looked{std::move(tried), info};
}

// Never writable by all users, whatever the file it replaces allowed.
constexpr mode_t kBatchModeBits = 0775;

// Always a plain file: the file system's open refuses anything else.
class PosixFile : public FileHandle {
 public:
  PosixFile(int fd, std::string native, FailureNotes* notes)
      : fd_(fd), native_(std::move(native)), notes_(notes) {}
  ~PosixFile() override {
    if (fd_ >= 0) ::close(fd_);
  }

  FsError size(std::uint64_t* bytes) override {
    if (size_at_opening_) {
      *bytes = *size_at_opening_;
      size_at_opening_.reset();
      return FsError::None;
    }
    struct stat info;
    if (retried([&] { return fstat(fd_, &info); }) != 0) return failed(errno);
    *bytes = static_cast<std::uint64_t>(info.st_size);
    return FsError::None;
  }

  FsError read_at(std::uint64_t offset, std::uint8_t* data, std::size_t count,
                  std::size_t* got) override {
    *got = 0;
    if (count == 0) return FsError::None;
    return carried([&] { return pread(fd_, data, count, static_cast<off_t>(offset)); }, got);
  }

  FsError write_at(std::uint64_t offset, const std::uint8_t* data, std::size_t count,
                   std::size_t* put) override {
    *put = 0;
    size_at_opening_.reset();
    // With O_APPEND set the system would put a positioned write at the end.
    if (FsError error = set_appending(false); error != FsError::None) return error;
    return carried([&] { return pwrite(fd_, data, count, static_cast<off_t>(offset)); }, put);
  }

  // The file offset stands after the bytes just appended.
  FsError append(const std::uint8_t* data, std::size_t count, std::size_t* put,
                 std::uint64_t* at) override {
    *put = 0;
    size_at_opening_.reset();
    if (FsError error = set_appending(true); error != FsError::None) return error;
    if (FsError error = carried([&] { return ::write(fd_, data, count); }, put);
        error != FsError::None)
      return error;
    off_t end = lseek(fd_, 0, SEEK_CUR);
    if (end < 0) return failed(errno);
    *at = static_cast<std::uint64_t>(end) - *put;
    return FsError::None;
  }

  FsError truncate(std::uint64_t bytes) override {
    size_at_opening_.reset();
    if (retried([&] { return ftruncate(fd_, static_cast<off_t>(bytes)); }) != 0)
      return failed(errno);
    return FsError::None;
  }

  FsError close() override {
    int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0 && errno != EINTR) return failed(errno);
    return FsError::None;
  }

  FsError still_named(std::string_view path, bool* same) override {
    *same = false;
    Looked named = look_up(path);
    if (named.error != FsError::None) return named.error;
    struct stat opened;
    if (retried([&] { return fstat(fd_, &opened); }) != 0) return failed(errno);
    if (named.failure != 0) return named.failure == ENOENT ? FsError::None : failed(named.failure);
    *same = same_file(opened, named.info);
    return FsError::None;
  }

  // A link at the path is replaced, not written through, so it lends
  // nothing and asks for no right to write its target.
  FsError take_place_of(std::string_view path) override {
    Looked named = look_up(path);
    if (named.error != FsError::None) return named.error;
    if (named.failure != 0) return named.failure == ENOENT ? FsError::None : failed(named.failure);
    const struct stat& old = named.info;
    if (!S_ISREG(old.st_mode)) return FsError::None;
    // The refusal names the old batch, the file the run may not write.
    if (faccessat(AT_FDCWD, named.native.c_str(), W_OK, AT_EACCESS) != 0)
      return errno == ENOENT ? FsError::None : notes_->noted(errno, named.native);
    if (!trusted_owner(old.st_uid)) return FsError::None;
    // Where the run may not give the file that group, it keeps its own.
    retried([&] { return fchown(fd_, static_cast<uid_t>(-1), old.st_gid); });
    if (retried([&] { return fchmod(fd_, old.st_mode & kBatchModeBits); }) != 0)
      return failed(errno);
    return FsError::None;
  }

  FsError hold_bytes(std::uint64_t offset, std::uint64_t count,
                     std::chrono::milliseconds wait) override {
    int code = hold_file_bytes(fd_, offset, count, wait);
    if (code == EAGAIN)
      return notes_->noted(FsError::ShareViolation, native_, still_held(wait).c_str());
    return code == 0 ? FsError::None : failed(code);
  }

  // Opened without waiting on a pipe's other end; the transfers wait as
  // plain file transfers do.
  FsError block() {
    int flags = retried([&] { return fcntl(fd_, F_GETFL); });
    if (flags < 0) return failed(errno);
    if (retried([&] { return fcntl(fd_, F_SETFL, flags & ~O_NONBLOCK); }) != 0)
      return failed(errno);
    return FsError::None;
  }

  // The exclusive lock that every run of the programs takes on the batch
  // file it writes; ShareViolation while another holds it.
  FsError lock() {
    if (retried([&] { return flock(fd_, LOCK_EX | LOCK_NB); }) != 0) return failed(errno);
    return FsError::None;
  }

  FsError info(struct stat* opened) {
    if (retried([&] { return fstat(fd_, opened); }) != 0) return failed(errno);
    return FsError::None;
  }

  void opened_with_size(const struct stat& opened) {
    size_at_opening_ = static_cast<std::uint64_t>(opened.st_size);
  }

 private:
  FsError failed(int code) { return notes_->noted(code, native_); }

  // errno is still the failed call's when transferred returns.
  template <typename Call>
  FsError carried(Call call, std::size_t* moved) {
    FsError error = transferred(call, moved);
    return error == FsError::None ? error : failed(errno);
  }

  FsError set_appending(bool on) {
    if (appending_ == on) return FsError::None;
    int flags = retried([&] { return fcntl(fd_, F_GETFL); });
    if (flags < 0) return failed(errno);
    flags = on ? flags | O_APPEND : flags & ~O_APPEND;
    if (retried([&] { return fcntl(fd_, F_SETFL, flags); }) != 0) return failed(errno);
    appending_ = on;
    return FsError::None;
  }

  int fd_;
  std::string native_;
  FailureNotes* notes_;
  bool appending_ = false;
  // What the opening saw a moment ago answers the first question of the
  // size, which comes straight after it, without another round trip.
  std::optional<std::uint64_t> size_at_opening_;
};

int open_flags(OpenAccess access) {
  int flags = O_CLOEXEC | O_NOCTTY | O_NONBLOCK;
  return flags | (access == OpenAccess::ReadWrite   ? O_RDWR
                  : access == OpenAccess::WriteOnly ? O_WRONLY
                                                    : O_RDONLY);
}

int open_retried(const char* name, int flags, mode_t mode = 0) {
  return retried([&] { return ::open(name, flags, mode); });
}

// How often a name that keeps changing under the opening is looked at again
// before the opening gives up.
constexpr int kLooks = 16;

// A file only read: a link goes wherever it goes, and nothing is created.
// A name there as spelled is opened without a look at it first.
FsError open_for_reading(FailureNotes& notes, std::string_view path, OpenAccess access,
                         std::unique_ptr<FileHandle>* file) {
  int fd = -1;
  Tried opening = tried_as_spelled(
      path, [&](const char* name) { return fd = ::open(name, open_flags(access)); });
  if (opening.error != FsError::None) return notes.unresolved({opening.error, ""}, path);
  const std::string& name = opening.native;
  if (fd < 0)
    return opening.failure == ENOENT
               ? notes.noted(FsError::FileNotFound, name, std::strerror(ENOENT))
               : notes.noted(opening.failure, name);
  auto handle = std::make_unique<PosixFile>(fd, name, &notes);
  struct stat opened;
  if (FsError error = handle->info(&opened); error != FsError::None) return error;
  if (FsError kind = plain_file_kind(opened); kind != FsError::None)
    return notes.not_plain(kind, name);
  if (FsError error = handle->block(); error != FsError::None) return error;
  handle->opened_with_size(opened);
  *file = std::move(handle);
  return FsError::None;
}

// A log that an opening created and then gave up is not left behind empty,
// unless the name holds another file by now.
void remove_if_still_named(const char* name, PosixFile& file) {
  struct stat opened;
  struct stat named;
  if (file.info(&opened) == FsError::None && retried([&] { return lstat(name, &named); }) == 0 &&
      same_file(opened, named))
    retried([&] { return unlink(name); });
}

// A name written through, after Postfix's safe_open: what the name shows
// (the file, or the target of a link that may be followed) must be a plain
// file and be the one opened. A file that a log opening finds absent is
// created new, so no link made meanwhile can stand in its way. The first
// look is the lookup's own.
FsError open_for_writing(FailureNotes& notes, const Looked& first, OpenAccess access,
                         Opening opening, std::unique_ptr<FileHandle>* file) {
  bool log = opening == Opening::Log;
  const char* name = first.native.c_str();
  for (int look = 0; look < kLooks; ++look) {
    struct stat named = first.info;
    int missing = first.failure;
    if (look > 0) missing = retried([&] { return lstat(name, &named); }) == 0 ? 0 : errno;
    std::unique_ptr<PosixFile> handle;
    bool created = false;
    if (missing != 0) {
      if (missing != ENOENT) return notes.noted(missing, name);
      if (!log) return notes.noted(FsError::FileNotFound, name, std::strerror(ENOENT));
      int fd = open_retried(name, open_flags(access) | O_CREAT | O_EXCL | O_NOFOLLOW, 0666);
      if (fd < 0 && errno == EEXIST) continue;
      if (fd < 0) return notes.noted(errno, name);
      handle = std::make_unique<PosixFile>(fd, name, &notes);
      created = true;
    } else {
      bool link = S_ISLNK(named.st_mode);
      if (link && !trusted_owner(named.st_uid))
        return notes.noted(FsError::AccessDenied, name,
                           "a link of another user stands at the name");
      // A link that leads nowhere is not followed to create a file.
      if (link && retried([&] { return stat(name, &named); }) != 0)
        return errno == ENOENT ? notes.noted(FsError::AccessDenied, name,
                                             "a link that leads nowhere stands at the name")
                               : notes.noted(errno, name);
      if (FsError kind = plain_file_kind(named); kind != FsError::None)
        return notes.not_plain(kind, name);
      int fd = open_retried(name, open_flags(access) | (link ? 0 : O_NOFOLLOW));
      if (fd < 0 && (errno == ENOENT || errno == ELOOP)) continue;
      if (fd < 0) return notes.noted(errno, name);
      handle = std::make_unique<PosixFile>(fd, name, &notes);
      struct stat opened;
      if (FsError error = handle->info(&opened); error != FsError::None) return error;
      if (!same_file(opened, named)) continue;
      if (log && opened.st_nlink != 1)
        return notes.noted(FsError::AccessDenied, name, "the file has a second name (a hard link)");
      handle->opened_with_size(opened);
    }
    if (FsError error = handle->block(); error != FsError::None) {
      if (created) remove_if_still_named(name, *handle);
      return error;
    }
    *file = std::move(handle);
    return FsError::None;
  }
  return notes.noted(FsError::AccessDenied, name, "the name kept changing while it was opened");
}

// Whatever stands at the batch file's name: a file a run of this user holds
// refuses the opening; anything else is removed (a file a killed run left,
// one another user put there, a link, a pipe). The file of this user is
// held while it is removed, so that no run takes it over meanwhile.
FsError clear_batch_name(FailureNotes& notes, const char* name) {
  struct stat found;
  if (retried([&] { return lstat(name, &found); }) != 0)
    return errno == ENOENT ? FsError::None : notes.noted(errno, name);
  std::unique_ptr<PosixFile> held;
  if (S_ISREG(found.st_mode) && found.st_uid == geteuid()) {
    int fd = open_retried(name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return errno == ENOENT || errno == ELOOP ? FsError::None : notes.noted(errno, name);
    held = std::make_unique<PosixFile>(fd, name, &notes);
    struct stat opened;
    if (FsError error = held->info(&opened); error != FsError::None) return error;
    if (!same_file(opened, found)) return FsError::None;  // changed: looked at again
    if (FsError error = held->lock(); error != FsError::None) return error;
    struct stat named;
    if (retried([&] { return lstat(name, &named); }) != 0 || !same_file(named, found))
      return FsError::None;
  }
  if (retried([&] { return unlink(name); }) != 0 && errno != ENOENT)
    return notes.noted(errno, name);
  return FsError::None;
}

// Created new, so that it belongs to the user running and no link or file
// that stood at the name is written through.
FsError open_new_batch(FailureNotes& notes, const char* name, std::unique_ptr<FileHandle>* file) {
  for (int look = 0; look < kLooks; ++look) {
    int fd = open_retried(name, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC,
                          0666 & kBatchModeBits);
    if (fd < 0 && errno != EEXIST) return notes.noted(errno, name);
    if (fd < 0) {
      if (FsError error = clear_batch_name(notes, name); error != FsError::None) return error;
      continue;
    }
    auto handle = std::make_unique<PosixFile>(fd, name, &notes);
    if (FsError error = handle->lock(); error != FsError::None) {
      // Another run that found the new file before the lock holds it now:
      // it is that run's. Else the file made a moment ago is not left empty.
      if (error != FsError::ShareViolation) retried([&] { return unlink(name); });
      return error;
    }
    *file = std::move(handle);
    return FsError::None;
  }
  return FsError::ShareViolation;
}

}  // namespace

FsError PosixFileSystem::open(std::string_view path, OpenAccess access, Opening opening,
                              std::unique_ptr<FileHandle>* file) {
  if (opening == Opening::Existing && access == OpenAccess::ReadOnly)
    return open_for_reading(notes_, path, access, file);
  if (opening == Opening::NewBatch) {
    ResolvedPath resolved = resolve_dos_path(path);
    if (resolved.error != FsError::None) return notes_.unresolved(resolved, path);
    return open_new_batch(notes_, resolved.native.c_str(), file);
  }
  Looked named = look_up(path);
  if (named.error != FsError::None) return notes_.unresolved({named.error, ""}, path);
  return open_for_writing(notes_, named, access, opening, file);
}

// A name there as spelled is looked at once.
FsError PosixFileSystem::probe(std::string_view path, FileProbe* found) {
  *found = FileProbe{};
  struct stat info;
  Tried probing = tried_as_spelled(path, [&](const char* name) { return stat(name, &info); });
  if (probing.error != FsError::None) return notes_.unresolved({probing.error, ""}, path);
  if (probing.failure != 0)
    return probing.failure == ENOENT ? FsError::None
                                     : notes_.noted(probing.failure, probing.native);
  if (FsError kind = plain_file_kind(info); kind != FsError::None)
    return notes_.not_plain(kind, probing.native);
  found->exists = true;
  found->bytes = static_cast<std::uint64_t>(info.st_size);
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
  struct stat info;
  return resolved.error == FsError::None &&
         retried([&] { return stat(resolved.native.c_str(), &info); }) == 0 &&
         S_ISDIR(info.st_mode);
}

FsError PosixFileSystem::remove(std::string_view path) {
  Looked named = look_up(path);
  if (named.error != FsError::None) return notes_.unresolved({named.error, ""}, path);
  const struct stat& info = named.info;
  if (named.failure == 0 && !S_ISREG(info.st_mode) && !S_ISLNK(info.st_mode) &&
      !S_ISDIR(info.st_mode))
    return notes_.not_plain(FsError::DeviceError, named.native);
  // The directories were found, so a name that is not there is the file's.
  if (retried([&] { return unlink(named.native.c_str()); }) != 0)
    return errno == ENOENT ? FsError::FileNotFound : notes_.noted(errno, named.native);
  return FsError::None;
}

// A file there under its name as spelled is moved without a look at it.
FsError PosixFileSystem::rename(std::string_view from, std::string_view to) {
  ResolvedPath target = resolve_dos_path(to);
  if (target.error != FsError::None) {
    // The source's own fault is told first.
    ResolvedPath source = resolve_dos_path(from);
    return source.error != FsError::None ? notes_.unresolved(source, from)
                                         : notes_.unresolved(target, to);
  }
  Tried moving = tried_as_spelled(
      from, [&](const char* source) { return ::rename(source, target.native.c_str()); });
  if (moving.error != FsError::None) return notes_.unresolved({moving.error, ""}, from);
  if (moving.failure != 0) return notes_.noted(moving.failure, target.native);
  return FsError::None;
}

}  // namespace bbs
