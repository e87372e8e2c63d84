// The opening rules of a POSIX machine: how each kind of opening meets what
// stands at a name (a link, a pipe, a file of another user, a name that
// changes underneath) and what it leaves behind when it gives up.
#include "opening_rules_posix.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <utility>

#include "posix_calls.h"

namespace bbs {

namespace {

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

}  // namespace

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

namespace {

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

}  // namespace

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

namespace {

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

}  // namespace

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

}  // namespace bbs
