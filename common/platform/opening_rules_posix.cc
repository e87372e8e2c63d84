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
    struct stat opened {};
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
  struct stat opened {};
  struct stat named {};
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

// What an opening for writing asks of the name: a log is created when it
// is absent and opened to append; the user file must be there already.
struct WriteRule {
  FailureNotes& notes;
  FolderWalk& walk;
  bool log = false;
  int flags = 0;
};

// One try at the name as the latest look found it: the handle, or the
// failure that ends the opening, or a name that changed and is looked at
// again.
struct Attempt {
  std::unique_ptr<PosixFile> handle;
  FsError error = FsError::None;
  bool again = false;
  bool created = false;  // by this opening, so not left behind if it fails
};

Attempt failed_with(FsError error) {
  Attempt attempt;
  attempt.error = error;
  return attempt;
}

Attempt look_again() {
  Attempt attempt;
  attempt.again = true;
  return attempt;
}

// Nothing at the name: a log is created new, so no link made meanwhile can
// stand in its way. A link that leads nowhere is not followed to create a
// file.
Attempt create_absent(const WriteRule& rule, const Looked& named, bool through_link) {
  const Place& place = named.place;
  const std::string& name = place.shown;
  if (named.failure != ENOENT) return failed_with(rule.notes.noted(named.failure, name));
  if (through_link)
    return failed_with(rule.notes.noted(FsError::AccessDenied, name,
                                        "a link that leads nowhere stands at the name"));
  if (!rule.log)
    return failed_with(rule.notes.noted(FsError::FileNotFound, name, std::strerror(ENOENT)));
  int fd = open_at(place, rule.flags | O_CREAT | O_EXCL, 0666);
  if (fd < 0 && errno == EEXIST) return look_again();
  if (fd < 0) return failed_with(rule.notes.noted(errno, name));
  Attempt attempt;
  attempt.handle = std::make_unique<PosixFile>(fd, name, &rule.notes, &rule.walk);
  attempt.created = true;
  return attempt;
}

// The file opened must be the one looked at, and one the run may write: a
// log with one name and an owner it may trust there, the user file of this
// home.
FsError refusal_of_opened(const WriteRule& rule, const Place& place, const struct stat& opened,
                          PosixFile& handle) {
  const std::string& name = place.shown;
  if (rule.log && opened.st_nlink != 1)
    return rule.notes.noted(FsError::AccessDenied, name,
                            "the file has a second name (a hard link)");
  if (rule.log) handle.ask_appends_only();
  if (const char* refusal =
          rule.log ? log_refusal(rule.walk, place, opened) : user_file_refusal(rule.walk, opened))
    return rule.notes.noted(FsError::AccessDenied, name, refusal);
  return FsError::None;
}

// A plain file at the name: opened, and held to what the look saw.
Attempt open_present(const WriteRule& rule, const Looked& named) {
  const Place& place = named.place;
  const std::string& name = place.shown;
  if (FsError kind = plain_file_kind(named.info); kind != FsError::None)
    return failed_with(rule.notes.not_plain(kind, name));
  int fd = open_at(place, rule.flags);
  if (fd < 0 && (errno == ENOENT || errno == ELOOP)) return look_again();
  if (fd < 0) return failed_with(rule.notes.noted(errno, name));
  Attempt attempt;
  attempt.handle = std::make_unique<PosixFile>(fd, name, &rule.notes, &rule.walk);
  struct stat opened {};
  if (FsError error = attempt.handle->info(&opened); error != FsError::None)
    return failed_with(error);
  if (!same_file(opened, named.info)) return look_again();
  if (FsError error = refusal_of_opened(rule, place, opened, *attempt.handle);
      error != FsError::None)
    return failed_with(error);
  attempt.handle->opened_with_size(opened);
  return attempt;
}

// The handle made blocking and handed on; a log this opening created and
// could not hand on is taken away again.
FsError handed_on(Attempt attempt, const Place& place, std::unique_ptr<PosixFile>* file) {
  if (FsError error = attempt.handle->block(); error != FsError::None) {
    if (attempt.created) remove_if_still_named(place, *attempt.handle);
    return error;
  }
  *file = std::move(attempt.handle);
  return FsError::None;
}

}  // namespace

// After Postfix's safe_open. A log is opened to append from the start, so
// that one the system keeps for appends only can be opened at all. A link
// the walk's rule follows is looked through, and the name looked at again
// while it changes under the opening.
FsError open_for_writing(FailureNotes& notes, FolderWalk& walk, Looked named, OpenAccess access,
                         Opening opening, std::unique_ptr<PosixFile>* file) {
  bool log = opening == Opening::Log;
  WriteRule rule{notes, walk, log, open_flags(access) | (log ? O_APPEND : 0)};
  bool through_link = false;
  for (int look = 0; look < kLooks; ++look) {
    if (look > 0) named = look_at(walk, std::move(named.place));
    if (named.place.failure != 0) return notes.unreached(named.place);
    if (named.failure == 0 && S_ISLNK(named.info.st_mode)) {
      named.place = walk.follow(named.place, named.info);
      through_link = true;
      continue;
    }
    Attempt attempt =
        named.failure != 0 ? create_absent(rule, named, through_link) : open_present(rule, named);
    if (attempt.again) continue;
    if (attempt.error != FsError::None) return attempt.error;
    return handed_on(std::move(attempt), named.place, file);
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
  struct stat found {};
  if (retried([&] { return fstatat(place.folder, name, &found, AT_SYMLINK_NOFOLLOW); }) != 0)
    return errno == ENOENT ? FsError::None : notes.noted(errno, place.shown);
  std::unique_ptr<PosixFile> held;
  if (S_ISREG(found.st_mode) && found.st_uid == geteuid()) {
    int fd = open_at(place, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
      return errno == ENOENT || errno == ELOOP ? FsError::None : notes.noted(errno, place.shown);
    held = std::make_unique<PosixFile>(fd, place.shown, &notes, &walk);
    struct stat opened {};
    if (FsError error = held->info(&opened); error != FsError::None) return error;
    if (!same_file(opened, found)) return FsError::None;  // changed: looked at again
    if (FsError error = held->lock(); error != FsError::None) return error;
    struct stat named {};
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
