// The file handle of a POSIX machine: reads and writes that a signal may
// cut short made again, a log kept for appends only told apart, and the
// batch file's lock, mode and group.
#include "file_handle_posix.h"

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <utility>

#include "name_look_posix.h"
#include "posix_calls.h"
#include "record_hold.h"

namespace bbs {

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

}  // namespace

template <typename Call>
FsError PosixFile::carried(Call call, std::size_t* moved) {
  // transferred() gives only the kind; failed() adds the account with this file's path.
  FsError error = transferred(call, moved);
  return error == FsError::None ? error : failed(errno);
}

PosixFile::~PosixFile() {
  // After close() fd_ is -1 and nothing happens here. An error of this close is dropped, so only
  // close() can report one.
  if (fd_ >= 0) ::close(fd_);
}

FsError PosixFile::size(std::uint64_t* bytes) {
  // The size learnt at the opening answers one call and saves an fstat; it is then forgotten, and
  // the next call asks the system.
  if (size_at_opening_) {
    *bytes = *size_at_opening_;
    size_at_opening_.reset();
    return FsError::None;
  }
  struct stat info {};
  if (retried([&] { return fstat(fd_, &info); }) != 0) return failed(errno);
  *bytes = static_cast<std::uint64_t>(info.st_size);
  return FsError::None;
}

FsError PosixFile::read_at(std::uint64_t offset, std::uint8_t* data, std::size_t count,
                           std::size_t* got) {
  *got = 0;
  if (count == 0) return FsError::None;
  // At the end of the file this succeeds with *got at 0, and near it with fewer bytes than asked
  // for.
  return carried([&] { return pread(fd_, data, count, static_cast<off_t>(offset)); }, got);
}

FsError PosixFile::write_at(std::uint64_t offset, const std::uint8_t* data, std::size_t count,
                            std::size_t* put) {
  *put = 0;
  // Forgotten before anything can fail, since a write may change the size that size() would
  // otherwise hand out.
  size_at_opening_.reset();
  if (FsError error = writable(); error != FsError::None) return error;
  // With O_APPEND set the system would put a positioned write at the end.
  if (FsError error = set_appending(false); error != FsError::None) return error;
  return carried([&] { return pwrite(fd_, data, count, static_cast<off_t>(offset)); }, put);
}

FsError PosixFile::append(const std::uint8_t* data, std::size_t count, std::size_t* put,
                          std::uint64_t* at) {
  *put = 0;
  size_at_opening_.reset();
  if (FsError error = writable(); error != FsError::None) return error;
  if (FsError error = set_appending(true); error != FsError::None) return error;
  // Room is asked for before the first byte goes out, because an appends-only file cannot be cut
  // back after a partial write.
  if (FsError error = reserve(count); error != FsError::None) return error;
  if (FsError error = carried([&] { return ::write(fd_, data, count); }, put);
      error != FsError::None)
    return error;
  // An appending write leaves the file position just past its own bytes, so the start follows from
  // it: position 1050 after 50 bytes put gives 1000. The file's size would not do, as another
  // writer may have added to it since.
  off_t end = retried([&] { return lseek(fd_, 0, SEEK_CUR); });
  if (end < 0) return failed(errno);
  *at = static_cast<std::uint64_t>(end) - *put;
  return FsError::None;
}

FsError PosixFile::truncate(std::uint64_t bytes) {
  size_at_opening_.reset();
  if (FsError error = writable(); error != FsError::None) return error;
  if (retried([&] { return ftruncate(fd_, static_cast<off_t>(bytes)); }) == 0) return FsError::None;
  // The system refuses to shorten a file marked for appends only with EPERM; that case gets its
  // own account of what stays in the file.
  if (errno != EPERM || !appends_only_) return failed(errno);
  return kept_despite_take_back(bytes);
}

FsError PosixFile::close() {
  int fd = fd_;
  // Given up before the call, so that the destructor cannot close the same number again after it
  // has gone to another file.
  fd_ = -1;
  // An interrupted close counts as done: Linux has released the descriptor by then, and a second
  // try could hit another file.
  if (::close(fd) != 0 && errno != EINTR) return failed(errno);
  return FsError::None;
}

FsError PosixFile::still_named(std::string_view path, bool* same) {
  *same = false;
  Looked named = look_through(*walk_, look_up(*walk_, path));
  // A failed walk is an error, but a link refused by the rule is not: it falls through to the
  // answer "not the same".
  if (named.place.failure != 0 && !named.place.refusal) return notes_->unreached(named.place);
  struct stat opened {};
  if (retried([&] { return fstat(fd_, &opened); }) != 0) return failed(errno);
  if (named.place.failure != 0) return FsError::None;  // a link the rule refuses
  if (named.failure != 0)
    return named.failure == ENOENT ? FsError::None
                                   : notes_->noted(named.failure, named.place.shown);
  *same = same_file(opened, named.info);
  return FsError::None;
}

// Gives this file the group and mode of the one now at the path. With nothing there, or no plain
// file, there is nothing to take over and the call succeeds.
FsError PosixFile::take_place_of(std::string_view path) {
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
  // The mode and group of a file whose owner is not trusted are not taken over.
  if (!walk_->trusted_owner(old.st_uid)) return FsError::None;
  // Where the run may not give the file that group, it keeps its own.
  retried([&] { return fchown(fd_, static_cast<uid_t>(-1), old.st_gid); });
  if (retried([&] { return fchmod(fd_, old.st_mode & kBatchModeBits); }) != 0) return failed(errno);
  return FsError::None;
}

FsError PosixFile::hold_bytes(std::uint64_t offset, std::uint64_t count,
                              std::chrono::milliseconds wait) {
  int code = hold_file_bytes(fd_, offset, count, wait);
  // EAGAIN means the bytes were still held when the wait ended, so the account tells of the hold
  // instead of the system's words.
  if (code == EAGAIN)
    return notes_->noted(FsError::ShareViolation, native_, still_held(wait).c_str());
  return code == 0 ? FsError::None : failed(code);
}

FsError PosixFile::block() {
  int flags = retried([&] { return fcntl(fd_, F_GETFL); });
  if (flags < 0) return failed(errno);
  if (retried([&] { return fcntl(fd_, F_SETFL, flags & ~O_NONBLOCK); }) != 0) return failed(errno);
  // The flags just read also show whether O_APPEND is set, which set_appending() relies on to skip
  // needless calls.
  appending_ = (flags & O_APPEND) != 0;
  return FsError::None;
}

FsError PosixFile::lock() {
  // LOCK_NB makes a lock held elsewhere fail at once instead of waiting.
  if (retried([&] { return flock(fd_, LOCK_EX | LOCK_NB); }) != 0) return failed(errno);
  return FsError::None;
}

FsError PosixFile::info(struct stat* opened) {
  if (retried([&] { return fstat(fd_, opened); }) != 0) return failed(errno);
  return FsError::None;
}

void PosixFile::opened_with_size(const struct stat& opened) {
  size_at_opening_ = static_cast<std::uint64_t>(opened.st_size);
}

void PosixFile::ask_appends_only() {
  int attributes = 0;
  // A file system that cannot answer counts as not appends-only.
  appends_only_ = ioctl(fd_, FS_IOC_GETFLAGS, &attributes) == 0 && (attributes & FS_APPEND_FL);
}

FsError PosixFile::failed(int code, const char* reason) {
  return notes_->noted(error_kind(code), native_, reason);
}

FsError PosixFile::writable() {
  // A refusal kept in refused_ is repeated for each write, append and truncate, with its account
  // put back as the latest, before the system is asked to change the file.
  if (refused_.kind == FsError::None) return FsError::None;
  notes_->latest = refused_;
  return refused_.kind;
}

FsError PosixFile::reserve(std::size_t count) {
  // Other files can be truncated after a partial write, so they need no reservation.
  if (!appends_only_ || count == 0) return FsError::None;
  struct stat info {};
  if (retried([&] { return fstat(fd_, &info); }) != 0) return failed(errno);
  struct rlimit limit {};
  // The process's own file size limit is checked by hand: at a limit of 1000, a file of 900 bytes
  // refuses 200 more with nothing written, where the write itself would put the first 100.
  if (getrlimit(RLIMIT_FSIZE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY &&
      static_cast<rlim_t>(info.st_size) + count > limit.rlim_cur)
    return failed(EFBIG);
  if (retried([&] {
        // KEEP_SIZE sets blocks aside past the end without moving it, so the append still lands
        // right after the old data.
        return fallocate(fd_, FALLOC_FL_KEEP_SIZE, info.st_size, static_cast<off_t>(count));
      }) == 0)
    return FsError::None;
  // Only a full disk or quota stops the append; after another error, such as a file system without
  // fallocate, the write is tried anyway.
  return errno == ENOSPC || errno == EDQUOT ? failed(errno) : FsError::None;
}

FsError PosixFile::kept_despite_take_back(std::uint64_t bytes) {
  struct stat info {};
  // The file already has the size asked for, so nothing was left behind to report.
  if (retried([&] { return fstat(fd_, &info); }) == 0 &&
      static_cast<std::uint64_t>(info.st_size) == bytes)
    return FsError::None;
  SystemAccount before = notes_->latest;
  // The latest account is reused only if it is about this file; its reason then leads the new one.
  // Otherwise the kind is DiskFull with general words.
  bool ours = before.kind != FsError::None && before.path == absolute_path(native_);
  std::string reason = std::string(ours ? before.reason : "the write was cut short") +
                       "; the part written stays, since " + kAppendsOnly;
  notes_->latest =
      SystemAccount{ours ? before.kind : FsError::DiskFull, absolute_path(native_), reason};
  return notes_->latest.kind;
}

FsError PosixFile::set_appending(bool on) {
  if (appending_ == on) return FsError::None;
  int flags = retried([&] { return fcntl(fd_, F_GETFL); });
  if (flags < 0) return failed(errno);
  flags = on ? flags | O_APPEND : flags & ~O_APPEND;
  // The system does not let O_APPEND be cleared on an appends-only file, so a positioned write
  // fails here with that reason. appending_ changes only after success and keeps matching the
  // descriptor.
  if (retried([&] { return fcntl(fd_, F_SETFL, flags); }) != 0)
    return errno == EPERM && appends_only_ ? failed(EPERM, kAppendsOnly) : failed(errno);
  appending_ = on;
  return FsError::None;
}

}  // namespace bbs
