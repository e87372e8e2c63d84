// The file system of a POSIX machine: host files opened as they are, the
// logs and the batch file opened by the rule for names written through, and
// every failure reported as a kind with the system's own account of it.
#include "files_posix.h"

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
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

// A call on a name in its folder (fstatat, openat, renameat) made under the
// name as spelled, and under the name as DOS would find it only when nothing
// is there as spelled: each look at a name is a round trip on a network
// share, and most names are there as spelled. `call` takes the folder and
// the name and gives -1 with errno set when it fails; the place keeps the
// spelling it was made on last. Gives the call's errno, 0 when it succeeded.
template <typename Call>
int tried_at(FolderWalk& walk, Place& place, Call call) {
  if (retried([&] { return call(place.folder, place.name.c_str()); }) != -1) return 0;
  int failure = errno;
  // A name the system cannot look at counts as there: its failure stands.
  if (failure != ENOENT) return failure;
  std::optional<std::string> other = walk.other_spelling(place);
  if (!other) return ENOENT;
  place.name = std::move(*other);
  std::size_t slash = place.shown.rfind('/');
  place.shown = place.shown.substr(0, slash == std::string::npos ? 0 : slash + 1) + place.name;
  return retried([&] { return call(place.folder, place.name.c_str()); }) != -1 ? 0 : errno;
}

// What lstat shows at a name, found by the walk.
struct Looked {
  Place place;
  int failure = 0;  // the look's errno; 0 when something is there
  struct stat info {};
};

Looked look_at(FolderWalk& walk, Place place) {
  Looked looked{std::move(place)};
  if (looked.place.failure != 0) return looked;
  looked.failure = tried_at(walk, looked.place, [&](int folder, const char* name) {
    return fstatat(folder, name, &looked.info, AT_SYMLINK_NOFOLLOW);
  });
  return looked;
}

Looked look_up(FolderWalk& walk, std::string_view path) {
  return look_at(walk, walk.find(path));
}

// What a name leads to: a link that the rule lets be followed is followed
// to the file it names (a look at each name on the way).
// `keep_refused`: a link that the rule refuses is given as it is.
Looked look_through(FolderWalk& walk, Looked named, bool keep_refused = false) {
  for (int link = 0;
       link < 16 && named.place.failure == 0 && named.failure == 0 && S_ISLNK(named.info.st_mode);
       ++link) {
    Place target = walk.follow(named.place, named.info);
    if (keep_refused && target.refusal) {
      named.info.st_mode = S_IFREG;
      return named;
    }
    named = look_at(walk, std::move(target));
  }
  return named;
}

// Never writable by all users, whatever the file it replaces allowed.
constexpr mode_t kBatchModeBits = 0775;

// Always a plain file: the file system's open refuses anything else.
class PosixFile : public FileHandle {
 public:
  PosixFile(int fd, std::string native, FailureNotes* notes, FolderWalk* walk)
      : fd_(fd), native_(std::move(native)), notes_(notes), walk_(walk) {}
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
    if (FsError error = writable(); error != FsError::None) return error;
    // With O_APPEND set the system would put a positioned write at the end.
    if (FsError error = set_appending(false); error != FsError::None) return error;
    return carried([&] { return pwrite(fd_, data, count, static_cast<off_t>(offset)); }, put);
  }

  // The file offset stands after the bytes just appended.
  FsError append(const std::uint8_t* data, std::size_t count, std::size_t* put,
                 std::uint64_t* at) override {
    *put = 0;
    size_at_opening_.reset();
    if (FsError error = writable(); error != FsError::None) return error;
    if (FsError error = set_appending(true); error != FsError::None) return error;
    if (FsError error = reserve(count); error != FsError::None) return error;
    if (FsError error = carried([&] { return ::write(fd_, data, count); }, put);
        error != FsError::None)
      return error;
    off_t end = retried([&] { return lseek(fd_, 0, SEEK_CUR); });
    if (end < 0) return failed(errno);
    *at = static_cast<std::uint64_t>(end) - *put;
    return FsError::None;
  }

  FsError truncate(std::uint64_t bytes) override {
    size_at_opening_.reset();
    if (FsError error = writable(); error != FsError::None) return error;
    if (retried([&] { return ftruncate(fd_, static_cast<off_t>(bytes)); }) == 0)
      return FsError::None;
    if (errno != EPERM || !appends_only_) return failed(errno);
    return kept_despite_take_back(bytes);
  }

  FsError close() override {
    int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0 && errno != EINTR) return failed(errno);
    return FsError::None;
  }

  // The name is resolved as the opening resolved it: a link that the rule
  // follows (the administrator's own at the user file) leads to the file.
  FsError still_named(std::string_view path, bool* same) override {
    *same = false;
    Looked named = look_through(*walk_, look_up(*walk_, path));
    if (named.place.failure != 0 && !named.place.refusal) return notes_->unreached(named.place);
    struct stat opened;
    if (retried([&] { return fstat(fd_, &opened); }) != 0) return failed(errno);
    if (named.place.failure != 0) return FsError::None;  // a link the rule refuses
    if (named.failure != 0)
      return named.failure == ENOENT ? FsError::None
                                     : notes_->noted(named.failure, named.place.shown);
    *same = same_file(opened, named.info);
    return FsError::None;
  }

  // A link at the path is replaced, not written through, so it lends
  // nothing and asks for no right to write its target.
  FsError take_place_of(std::string_view path) override {
    Looked named = look_up(*walk_, path);
    if (named.place.failure != 0) return notes_->unreached(named.place);
    const std::string& shown = named.place.shown;
    if (named.failure != 0)
      return named.failure == ENOENT ? FsError::None : notes_->noted(named.failure, shown);
    const struct stat& old = named.info;
    if (!S_ISREG(old.st_mode)) return FsError::None;
    // The refusal names the old batch, the file the run may not write.
    if (faccessat(named.place.folder, named.place.name.c_str(), W_OK, AT_EACCESS) != 0)
      return errno == ENOENT ? FsError::None : notes_->noted(errno, shown);
    if (!walk_->trusted_owner(old.st_uid)) return FsError::None;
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
    appending_ = (flags & O_APPEND) != 0;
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

  // Opened only for reading because writing was refused: a write says why.
  void refused_writing(const SystemAccount& why) { refused_ = why; }

  // A file the system keeps for appends only (chattr +a) refuses every
  // write that is not an append and every cut, so the take-back of an entry
  // cut short cannot be made there: a log of that kind is asked first.
  void ask_appends_only() {
    int attributes = 0;
    appends_only_ = ioctl(fd_, FS_IOC_GETFLAGS, &attributes) == 0 && (attributes & FS_APPEND_FL);
  }

 private:
  static constexpr const char* kAppendsOnly =
      "the file takes appends only (chattr +a): what is in it cannot be written over or cut";

  FsError failed(int code) { return notes_->noted(code, native_); }
  FsError failed(int code, const char* reason) {
    return notes_->noted(error_kind(code), native_, reason);
  }

  FsError writable() {
    if (refused_.kind == FsError::None) return FsError::None;
    notes_->latest = refused_;
    return refused_.kind;
  }

  // Room for the whole entry is taken before it is appended to a file kept
  // for appends only, so that a full disk or the run's limit of file size
  // leaves none of it rather than a part that cannot be cut off again. A
  // file system that keeps no such room is written as it is.
  FsError reserve(std::size_t count) {
    if (!appends_only_ || count == 0) return FsError::None;
    struct stat info;
    if (retried([&] { return fstat(fd_, &info); }) != 0) return failed(errno);
    struct rlimit limit;
    if (getrlimit(RLIMIT_FSIZE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY &&
        static_cast<rlim_t>(info.st_size) + count > limit.rlim_cur)
      return failed(EFBIG);
    if (retried([&] {
          return fallocate(fd_, FALLOC_FL_KEEP_SIZE, info.st_size, static_cast<off_t>(count));
        }) == 0)
      return FsError::None;
    return errno == ENOSPC || errno == EDQUOT ? failed(errno) : FsError::None;
  }

  // The cut refused on a file kept for appends only: nothing to cut, or
  // the failure that called for the cut, told with why its part stays.
  FsError kept_despite_take_back(std::uint64_t bytes) {
    struct stat info;
    if (retried([&] { return fstat(fd_, &info); }) == 0 &&
        static_cast<std::uint64_t>(info.st_size) == bytes)
      return FsError::None;
    SystemAccount before = notes_->latest;
    bool ours = before.kind != FsError::None && before.path == absolute_path(native_);
    std::string reason = std::string(ours ? before.reason : "the write was cut short") +
                         "; the part written stays, since " + kAppendsOnly;
    notes_->latest =
        SystemAccount{ours ? before.kind : FsError::DiskFull, absolute_path(native_), reason};
    return notes_->latest.kind;
  }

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
    if (retried([&] { return fcntl(fd_, F_SETFL, flags); }) != 0)
      return errno == EPERM && appends_only_ ? failed(EPERM, kAppendsOnly) : failed(errno);
    appending_ = on;
    return FsError::None;
  }

  int fd_;
  std::string native_;
  FailureNotes* notes_;
  FolderWalk* walk_;
  bool appending_ = false;
  bool appends_only_ = false;
  SystemAccount refused_;
  // What the opening saw a moment ago answers the first question of the
  // size, which comes straight after it, without another round trip.
  std::optional<std::uint64_t> size_at_opening_;
};

int open_flags(OpenAccess access) {
  int flags = O_CLOEXEC | O_NOCTTY | O_NONBLOCK | O_NOFOLLOW;
  return flags | (access == OpenAccess::ReadWrite   ? O_RDWR
                  : access == OpenAccess::WriteOnly ? O_WRONLY
                                                    : O_RDONLY);
}

int open_at(const Place& place, int flags, mode_t mode = 0) {
  return retried([&] { return openat(place.folder, place.name.c_str(), flags, mode); });
}

// How often a name that keeps changing under the opening is looked at again
// before the opening gives up.
constexpr int kLooks = 16;

// A file only read: a link is followed by the rule of the walk, and nothing
// is created. A name there as spelled is opened without a look at it first.
FsError open_for_reading(FailureNotes& notes, FolderWalk& walk, std::string_view path,
                         OpenAccess access, std::unique_ptr<PosixFile>* file) {
  Place place = walk.find(path);
  for (int look = 0; look < kLooks; ++look) {
    if (place.failure != 0) return notes.unreached(place);
    int fd = -1;
    int failure = tried_at(walk, place, [&](int folder, const char* name) {
      return fd = openat(folder, name, open_flags(access));
    });
    if (failure == ELOOP) {
      Looked link = look_at(walk, place);
      if (link.failure == 0 && S_ISLNK(link.info.st_mode)) place = walk.follow(place, link.info);
      continue;
    }
    if (failure != 0)
      return failure == ENOENT
                 ? notes.noted(FsError::FileNotFound, place.shown, std::strerror(ENOENT))
                 : notes.noted(failure, place.shown);
    auto handle = std::make_unique<PosixFile>(fd, place.shown, &notes, &walk);
    struct stat opened;
    if (FsError error = handle->info(&opened); error != FsError::None) return error;
    if (FsError kind = plain_file_kind(opened); kind != FsError::None)
      return notes.not_plain(kind, place.shown);
    if (FsError error = handle->block(); error != FsError::None) return error;
    handle->opened_with_size(opened);
    *file = std::move(handle);
    return FsError::None;
  }
  return notes.noted(ELOOP, place.shown);
}

// A log that an opening created and then gave up is not left behind empty,
// unless the name holds another file by now.
void remove_if_still_named(const Place& place, PosixFile& file) {
  struct stat opened;
  struct stat named;
  if (file.info(&opened) == FsError::None &&
      retried([&] {
        return fstatat(place.folder, place.name.c_str(), &named, AT_SYMLINK_NOFOLLOW);
      }) == 0 &&
      same_file(opened, named))
    retried([&] { return unlinkat(place.folder, place.name.c_str(), 0); });
}

// The user file is written only where it is a file of this home: one name,
// the home's device, and an owner the run trusts (the administrator, the
// user running or the home's owner).
const char* user_file_refusal(const FolderWalk& walk, const struct stat& opened) {
  if (opened.st_nlink != 1) return "the file has a second name (a hard link)";
  const HomeFacts& home = walk.home();
  if (home.known && opened.st_dev != home.device)
    return "the file is on another device than the home";
  if (!walk.trusted_owner(opened.st_uid) && !(home.known && opened.st_uid == home.owner))
    return "the file belongs to another user";
  return nullptr;
}

// A log of another user, in a folder where anyone may have put it there,
// would carry the run's entries in a file he may write over or take back;
// in a sticky folder, or one only trusted users may write, it stands where
// its owner made it (another node's user in a shared home).
const char* log_refusal(const FolderWalk& walk, const Place& place, const struct stat& opened) {
  const HomeFacts& home = walk.home();
  if (walk.trusted_owner(opened.st_uid) || (home.known && opened.st_uid == home.owner))
    return nullptr;
  if (!walk.open_to_others(place.folder)) return nullptr;
  return "the log belongs to another user, in a folder that other users may write";
}

// A name written through, after Postfix's safe_open: what the name shows
// (the file, or the target of a link that the walk's rule follows) must be
// a plain file and be the one opened. A file that a log opening finds absent
// is created new, so no link made meanwhile can stand in its way. A log is
// opened to append from the start, so that one the system keeps for appends
// only can be opened at all. The first look is the lookup's own.
FsError open_for_writing(FailureNotes& notes, FolderWalk& walk, Looked named, OpenAccess access,
                         Opening opening, std::unique_ptr<PosixFile>* file) {
  bool log = opening == Opening::Log;
  int flags = open_flags(access) | (log ? O_APPEND : 0);
  bool through_link = false;
  for (int look = 0; look < kLooks; ++look) {
    if (look > 0) named = look_at(walk, std::move(named.place));
    const Place& place = named.place;
    if (place.failure != 0) return notes.unreached(place);
    const std::string& name = place.shown;
    std::unique_ptr<PosixFile> handle;
    bool created = false;
    if (named.failure != 0) {
      if (named.failure != ENOENT) return notes.noted(named.failure, name);
      // A link that leads nowhere is not followed to create a file.
      if (through_link)
        return notes.noted(FsError::AccessDenied, name,
                           "a link that leads nowhere stands at the name");
      if (!log) return notes.noted(FsError::FileNotFound, name, std::strerror(ENOENT));
      int fd = open_at(place, flags | O_CREAT | O_EXCL, 0666);
      if (fd < 0 && errno == EEXIST) continue;
      if (fd < 0) return notes.noted(errno, name);
      handle = std::make_unique<PosixFile>(fd, name, &notes, &walk);
      created = true;
    } else {
      if (S_ISLNK(named.info.st_mode)) {
        named.place = walk.follow(place, named.info);
        through_link = true;
        continue;
      }
      if (FsError kind = plain_file_kind(named.info); kind != FsError::None)
        return notes.not_plain(kind, name);
      int fd = open_at(place, flags);
      if (fd < 0 && (errno == ENOENT || errno == ELOOP)) continue;
      if (fd < 0) return notes.noted(errno, name);
      handle = std::make_unique<PosixFile>(fd, name, &notes, &walk);
      struct stat opened;
      if (FsError error = handle->info(&opened); error != FsError::None) return error;
      if (!same_file(opened, named.info)) continue;
      if (log && opened.st_nlink != 1)
        return notes.noted(FsError::AccessDenied, name, "the file has a second name (a hard link)");
      if (log) handle->ask_appends_only();
      if (const char* refusal =
              log ? log_refusal(walk, place, opened) : user_file_refusal(walk, opened))
        return notes.noted(FsError::AccessDenied, name, refusal);
      handle->opened_with_size(opened);
    }
    if (FsError error = handle->block(); error != FsError::None) {
      if (created) remove_if_still_named(place, *handle);
      return error;
    }
    *file = std::move(handle);
    return FsError::None;
  }
  return notes.noted(FsError::AccessDenied, named.place.shown,
                     "the name kept changing while it was opened");
}

// Whatever stands at the batch file's name: a file a run of this user holds
// refuses the opening; anything else is removed (a file a killed run left,
// one another user put there, a link, a pipe). The file of this user is
// held while it is removed, so that no run takes it over meanwhile.
FsError clear_batch_name(FailureNotes& notes, FolderWalk& walk, const Place& place) {
  const char* name = place.name.c_str();
  struct stat found;
  if (retried([&] { return fstatat(place.folder, name, &found, AT_SYMLINK_NOFOLLOW); }) != 0)
    return errno == ENOENT ? FsError::None : notes.noted(errno, place.shown);
  std::unique_ptr<PosixFile> held;
  if (S_ISREG(found.st_mode) && found.st_uid == geteuid()) {
    int fd = open_at(place, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
      return errno == ENOENT || errno == ELOOP ? FsError::None : notes.noted(errno, place.shown);
    held = std::make_unique<PosixFile>(fd, place.shown, &notes, &walk);
    struct stat opened;
    if (FsError error = held->info(&opened); error != FsError::None) return error;
    if (!same_file(opened, found)) return FsError::None;  // changed: looked at again
    if (FsError error = held->lock(); error != FsError::None) return error;
    struct stat named;
    if (retried([&] { return fstatat(place.folder, name, &named, AT_SYMLINK_NOFOLLOW); }) != 0 ||
        !same_file(named, found))
      return FsError::None;
  }
  if (retried([&] { return unlinkat(place.folder, name, 0); }) != 0 && errno != ENOENT)
    return notes.noted(errno, place.shown);
  return FsError::None;
}

// Created new, so that it belongs to the user running and no link or file
// that stood at the name is written through.
FsError open_new_batch(FailureNotes& notes, FolderWalk& walk, const Place& place,
                       std::unique_ptr<FileHandle>* file) {
  for (int look = 0; look < kLooks; ++look) {
    int fd = open_at(place, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC,
                     0666 & kBatchModeBits);
    if (fd < 0 && errno != EEXIST) return notes.noted(errno, place.shown);
    if (fd < 0) {
      if (FsError error = clear_batch_name(notes, walk, place); error != FsError::None)
        return error;
      continue;
    }
    auto handle = std::make_unique<PosixFile>(fd, place.shown, &notes, &walk);
    if (FsError error = handle->lock(); error != FsError::None) {
      // Another run that found the new file before the lock holds it now:
      // it is that run's. Else the file made a moment ago is not left empty.
      if (error != FsError::ShareViolation)
        retried([&] { return unlinkat(place.folder, place.name.c_str(), 0); });
      return error;
    }
    *file = std::move(handle);
    return FsError::None;
  }
  return FsError::ShareViolation;
}

}  // namespace

FsError FailureNotes::unreached(const Place& place) {
  if (place.refusal) return noted(FsError::AccessDenied, place.shown, place.refusal);
  return noted(place.failure, place.shown);
}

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
  struct stat info;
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
