// The services of a POSIX machine: files through the DOS path lookup, the
// terminal on standard input and output, the C library's local time.
#include <fcntl.h>
#include <langinfo.h>
#include <poll.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "dos_path.h"
#include "exit_status.h"
#include "platform.h"

namespace bbs {

namespace {

// The one table from the system's error codes to the kinds of failure.
FsError error_kind(int code) {
  switch (code) {
    case 0:
      return FsError::None;
    case ENOENT:
    case ENOTDIR:
    case ELOOP:
      return FsError::PathNotFound;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
    case ETXTBSY:
      return FsError::AccessDenied;
    case EAGAIN:
    case EBUSY:
      return FsError::ShareViolation;
    case EMFILE:
    case ENFILE:
      return FsError::NoFreeHandle;
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
      return FsError::DiskFull;
    case ENAMETOOLONG:
    case EILSEQ:
    case EINVAL:
      return FsError::BadName;
    case EIO:
    case ENXIO:
    case ENODEV:
      return FsError::DeviceError;
    default:
      return FsError::AccessDenied;
  }
}

// A system call started again when a signal cuts it short.
template <typename Call>
auto retried(Call call) {
  decltype(call()) result;
  do {
    result = call();
  } while (result == -1 && errno == EINTR);
  return result;
}

// The path as the system sees it from the run's working directory.
std::string absolute_path(const std::string& native) {
  if (!native.empty() && native[0] == '/') return native;
  char* directory = getcwd(nullptr, 0);
  if (!directory) return native;
  std::string whole = directory;
  std::free(directory);
  if (whole.back() != '/') whole += '/';
  return whole + native;
}

// Keeps the system's account of a failure beside the kind it reports.
struct FailureNotes {
  SystemAccount latest;
  FsError noted(FsError kind, const std::string& native, const char* reason) {
    latest = SystemAccount{kind, absolute_path(native), reason};
    return kind;
  }
  FsError noted(int code, const std::string& native) {
    return noted(error_kind(code), native, std::strerror(code));
  }
  // A path that could not be resolved: its text as the system would get it.
  FsError unresolved(const ResolvedPath& resolved, std::string_view path) {
    std::string shown(path);
    std::replace(shown.begin(), shown.end(), '\\', '/');
    return noted(resolved.error, shown,
                 std::strerror(resolved.error == FsError::BadName ? ENAMETOOLONG : ENOENT));
  }
  // What is at the name is not a plain file.
  FsError not_plain(FsError kind, const std::string& native) {
    if (kind == FsError::AccessDenied) return noted(EISDIR, native);
    return noted(kind, native, "not a plain file (a pipe, a socket or a device)");
  }
};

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
    // With O_APPEND set the system would put a positioned write at the end.
    if (FsError error = set_appending(false); error != FsError::None) return error;
    return carried([&] { return pwrite(fd_, data, count, static_cast<off_t>(offset)); }, put);
  }

  // The file offset stands after the bytes just appended.
  FsError append(const std::uint8_t* data, std::size_t count, std::size_t* put,
                 std::uint64_t* at) override {
    *put = 0;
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
    ResolvedPath resolved = resolve_dos_path(path);
    if (resolved.error != FsError::None) return resolved.error;
    struct stat opened;
    struct stat named;
    if (retried([&] { return fstat(fd_, &opened); }) != 0) return failed(errno);
    if (retried([&] { return lstat(resolved.native.c_str(), &named); }) != 0)
      return errno == ENOENT ? FsError::None : failed(errno);
    *same = same_file(opened, named);
    return FsError::None;
  }

  // A link at the path is replaced, not written through, so it lends
  // nothing and asks for no right to write its target.
  FsError take_place_of(std::string_view path) override {
    ResolvedPath resolved = resolve_dos_path(path);
    if (resolved.error != FsError::None) return resolved.error;
    struct stat old;
    if (retried([&] { return lstat(resolved.native.c_str(), &old); }) != 0)
      return errno == ENOENT ? FsError::None : failed(errno);
    if (!S_ISREG(old.st_mode)) return FsError::None;
    if (faccessat(AT_FDCWD, resolved.native.c_str(), W_OK, AT_EACCESS) != 0)
      return errno == ENOENT ? FsError::None : failed(errno);
    if (!trusted_owner(old.st_uid)) return FsError::None;
    // Where the run may not give the file that group, it keeps its own.
    retried([&] { return fchown(fd_, static_cast<uid_t>(-1), old.st_gid); });
    if (retried([&] { return fchmod(fd_, old.st_mode & kBatchModeBits); }) != 0)
      return failed(errno);
    return FsError::None;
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
FsError open_for_reading(FailureNotes& notes, const char* name, OpenAccess access,
                         std::unique_ptr<FileHandle>* file) {
  int fd = open_retried(name, open_flags(access));
  if (fd < 0)
    return errno == ENOENT ? notes.noted(FsError::FileNotFound, name, std::strerror(ENOENT))
                           : notes.noted(errno, name);
  auto handle = std::make_unique<PosixFile>(fd, name, &notes);
  struct stat opened;
  if (FsError error = handle->info(&opened); error != FsError::None) return error;
  if (FsError kind = plain_file_kind(opened); kind != FsError::None)
    return notes.not_plain(kind, name);
  if (FsError error = handle->block(); error != FsError::None) return error;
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
// created new, so no link made meanwhile can stand in its way.
FsError open_for_writing(FailureNotes& notes, const char* name, OpenAccess access, Opening opening,
                         std::unique_ptr<FileHandle>* file) {
  bool log = opening == Opening::Log;
  for (int look = 0; look < kLooks; ++look) {
    struct stat named;
    std::unique_ptr<PosixFile> handle;
    bool created = false;
    if (retried([&] { return lstat(name, &named); }) != 0) {
      if (errno != ENOENT) return notes.noted(errno, name);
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

// POSIX has no share modes: a shared opening is in effect deny-none, and the
// compatibility mode is an advisory lock that every run of the programs takes.
class PosixFileSystem : public FileSystem {
 public:
  FsError open(std::string_view path, OpenAccess access, Opening opening,
               std::unique_ptr<FileHandle>* file) override {
    ResolvedPath resolved = resolve_dos_path(path);
    if (resolved.error != FsError::None) return notes_.unresolved(resolved, path);
    const char* name = resolved.native.c_str();
    if (opening == Opening::NewBatch) return open_new_batch(notes_, name, file);
    if (opening == Opening::Existing && access == OpenAccess::ReadOnly)
      return open_for_reading(notes_, name, access, file);
    return open_for_writing(notes_, name, access, opening, file);
  }

  FsError probe(std::string_view path, FileProbe* found) override {
    *found = FileProbe{};
    ResolvedPath resolved = resolve_dos_path(path);
    if (resolved.error != FsError::None) return notes_.unresolved(resolved, path);
    struct stat info;
    if (retried([&] { return stat(resolved.native.c_str(), &info); }) != 0)
      return errno == ENOENT ? FsError::None : notes_.noted(errno, resolved.native);
    if (FsError kind = plain_file_kind(info); kind != FsError::None)
      return notes_.not_plain(kind, resolved.native);
    found->exists = true;
    found->bytes = static_cast<std::uint64_t>(info.st_size);
    return FsError::None;
  }

  std::string spelled(std::string_view path) override {
    ResolvedPath resolved = resolve_dos_path(path);
    return resolved.error == FsError::None ? resolved.native : std::string(path);
  }

  std::vector<std::string> spellings(std::string_view path) override { return dos_spellings(path); }

  bool is_directory(std::string_view path) override {
    ResolvedPath resolved = resolve_dos_path(path);
    struct stat info;
    return resolved.error == FsError::None &&
           retried([&] { return stat(resolved.native.c_str(), &info); }) == 0 &&
           S_ISDIR(info.st_mode);
  }

  FsError remove(std::string_view path) override {
    ResolvedPath resolved = resolve_dos_path(path);
    if (resolved.error != FsError::None) return notes_.unresolved(resolved, path);
    struct stat info;
    if (retried([&] { return lstat(resolved.native.c_str(), &info); }) == 0 &&
        !S_ISREG(info.st_mode) && !S_ISLNK(info.st_mode) && !S_ISDIR(info.st_mode))
      return notes_.not_plain(FsError::DeviceError, resolved.native);
    // The directories were found, so a name that is not there is the file's.
    if (retried([&] { return unlink(resolved.native.c_str()); }) != 0)
      return errno == ENOENT ? FsError::FileNotFound : notes_.noted(errno, resolved.native);
    return FsError::None;
  }

  FsError rename(std::string_view from, std::string_view to) override {
    ResolvedPath source = resolve_dos_path(from);
    if (source.error != FsError::None) return notes_.unresolved(source, from);
    ResolvedPath target = resolve_dos_path(to);
    if (target.error != FsError::None) return notes_.unresolved(target, to);
    if (retried([&] { return ::rename(source.native.c_str(), target.native.c_str()); }) != 0)
      return notes_.noted(errno, target.native);
    return FsError::None;
  }

  SystemAccount last_failure() override { return notes_.latest; }

 private:
  FailureNotes notes_;
};

// What a signal must put back on the terminal: the modes while they are
// changed, and the bytes the console left to undo; and what it must apply
// again when the run goes on after a stop. Kept in plain storage, since the
// handlers may use nothing else.
struct termios saved_modes;
struct termios raw_modes;
volatile sig_atomic_t modes_changed = 0;
constexpr std::size_t kCleanupCapacity = 64;
char cleanup_bytes[kCleanupCapacity];
volatile sig_atomic_t cleanup_length = 0;
char resume_bytes[kCleanupCapacity];
volatile sig_atomic_t resume_length = 0;
constexpr int kEndingSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

// Only the terminal's foreground may change its modes or ask it anything; a
// run in the background would be stopped for trying.
bool in_front() {
  pid_t front = tcgetpgrp(STDIN_FILENO);
  return front != -1 && front == getpgrp();
}

void write_from_handler(const char* bytes, sig_atomic_t length) {
  while (length > 0) {
    ssize_t n = ::write(STDOUT_FILENO, bytes, static_cast<std::size_t>(length));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    bytes += n;
    length -= static_cast<sig_atomic_t>(n);
  }
}

// Redirected output gathered for one large write; a signal that ends the
// run writes out what has gathered. Bytes count once the length covers them.
constexpr std::size_t kGatherCapacity = 64 * 1024;
char gathered_bytes[kGatherCapacity];
volatile sig_atomic_t gathered_length = 0;

// The error that stopped the bytes, 0 when all of them went; console output
// does not fail the run.
int write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return errno;
    if (n == 0) return ENOSPC;
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return 0;
}

void put_terminal_back() {
  if (modes_changed) tcsetattr(STDIN_FILENO, TCSANOW, &saved_modes);
  write_from_handler(cleanup_bytes, cleanup_length);
}

void put_terminal_back_and_die(int signal_number) {
  if (gathered_length > 0)
    write_all(STDOUT_FILENO, std::string_view(gathered_bytes, gathered_length));
  put_terminal_back();
  ::signal(signal_number, SIG_DFL);
  ::raise(signal_number);
}

void stop_with_terminal_back(int);

// Calls the handler cuts short start again: a stop and a continuation in
// the middle of a file operation must not fail it.
void catch_signal(int signal_number, void (*handler)(int)) {
  struct sigaction action = {};
  action.sa_handler = handler;
  action.sa_flags = SA_RESTART;
  sigemptyset(&action.sa_mask);
  sigaction(signal_number, &action, nullptr);
}

// The shell gets its terminal as it was; the run stops as it would by
// default, and goes on here once it is continued.
void stop_with_terminal_back(int signal_number) {
  int saved_errno = errno;
  if (in_front()) put_terminal_back();
  ::signal(signal_number, SIG_DFL);
  sigset_t stop;
  sigemptyset(&stop);
  sigaddset(&stop, signal_number);
  sigprocmask(SIG_UNBLOCK, &stop, nullptr);
  ::raise(signal_number);
  catch_signal(signal_number, stop_with_terminal_back);
  errno = saved_errno;
}

// Continued in front: the modes and the scroll region as the run had them.
// Continued in the background, nothing yet: the next continuation in front
// comes here again.
void apply_terminal_again(int) {
  int saved_errno = errno;
  if (in_front()) {
    if (modes_changed) tcsetattr(STDIN_FILENO, TCSANOW, &raw_modes);
    write_from_handler(resume_bytes, resume_length);
  }
  errno = saved_errno;
}

void catch_ending_signals() {
  static bool caught = false;
  if (caught) return;
  caught = true;
  for (int s : kEndingSignals) {
    // A signal that was ignored when the run started stays ignored.
    struct sigaction before;
    if (sigaction(s, nullptr, &before) == 0 && before.sa_handler == SIG_IGN) continue;
    catch_signal(s, put_terminal_back_and_die);
  }
  struct sigaction before;
  if (sigaction(SIGTSTP, nullptr, &before) == 0 && before.sa_handler != SIG_IGN)
    catch_signal(SIGTSTP, stop_with_terminal_back);
  catch_signal(SIGCONT, apply_terminal_again);
}

// The ending signals held off while gathered bytes are being written, so
// that the handler never writes them a second time.
class EndingSignalsHeld {
 public:
  EndingSignalsHeld() {
    sigset_t held;
    sigemptyset(&held);
    for (int s : kEndingSignals) sigaddset(&held, s);
    sigprocmask(SIG_BLOCK, &held, &before_);
  }
  ~EndingSignalsHeld() { sigprocmask(SIG_SETMASK, &before_, nullptr); }
  EndingSignalsHeld(const EndingSignalsHeld&) = delete;
  EndingSignalsHeld& operator=(const EndingSignalsHeld&) = delete;

 private:
  sigset_t before_;
};

int write_gathered() {
  if (gathered_length == 0) return 0;
  EndingSignalsHeld held;
  int error = write_all(STDOUT_FILENO, std::string_view(gathered_bytes, gathered_length));
  gathered_length = 0;
  return error;
}

// Keys arrive one at a time and are not echoed, for as long as it lives.
// One may live inside another: the outermost keeps the modes to restore.
int raw_depth = 0;

class RawMode {
 public:
  RawMode() {
    if (raw_depth > 0) {
      ++raw_depth;
      active_ = true;
      return;
    }
    if (!in_front() || tcgetattr(STDIN_FILENO, &saved_modes) != 0) return;
    raw_modes = saved_modes;
    raw_modes.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
    raw_modes.c_cc[VMIN] = 1;
    raw_modes.c_cc[VTIME] = 0;
    catch_ending_signals();
    modes_changed = 1;
    tcsetattr(STDIN_FILENO, TCSANOW, &raw_modes);
    raw_depth = 1;
    active_ = true;
  }
  ~RawMode() {
    if (!active_) return;
    if (--raw_depth > 0) return;
    modes_changed = 0;
    tcsetattr(STDIN_FILENO, TCSANOW, &saved_modes);
  }
  RawMode(const RawMode&) = delete;
  RawMode& operator=(const RawMode&) = delete;
  bool active() const { return active_; }

 private:
  bool active_ = false;
};

// Copies bytes where a handler reads them: the length is 0 while they change.
void keep_for_signal(std::string_view bytes, char* store, volatile sig_atomic_t* length) {
  *length = 0;
  std::size_t n = std::min(bytes.size(), kCleanupCapacity);
  if (n == 0) return;
  std::memcpy(store, bytes.data(), n);
  *length = static_cast<sig_atomic_t>(n);
  catch_ending_signals();
}

// Milliseconds on a clock that does not jump.
long long monotonic_ms() {
  struct timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<long long>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

// Whether a byte arrives on standard input within the time.
bool input_within(int milliseconds) {
  struct pollfd in = {STDIN_FILENO, POLLIN, 0};
  int ready;
  do {
    ready = poll(&in, 1, milliseconds);
  } while (ready < 0 && errno == EINTR);
  return ready > 0;
}

class PosixTerminal : public Terminal {
 public:
  bool output_is_terminal() override { return isatty(STDOUT_FILENO) == 1; }
  bool input_is_terminal() override { return isatty(STDIN_FILENO) == 1; }

  bool utf8() override {
    std::setlocale(LC_CTYPE, "");
    const char* codeset = nl_langinfo(CODESET);
    return codeset && (std::strcmp(codeset, "UTF-8") == 0 || std::strcmp(codeset, "utf8") == 0);
  }

  TerminalSize size() override {
    TerminalSize result;
    struct winsize ws;
    if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &ws) == 0 && ws.ws_row > 0 && ws.ws_col > 0) {
      result.rows = ws.ws_row;
      result.columns = ws.ws_col;
    }
    return result;
  }

  ~PosixTerminal() override {
    flush();
    drain_late_reply();
  }

  // The terminal answers ESC [ row ; column R. Keys typed before the answer
  // are read past; a terminal that does not answer in time gets no second
  // chance. Its answer may still come (ssh over a slow link): the terminal
  // stays without echo, and the answer is read and thrown away before the
  // run ends rather than left for the shell.
  std::optional<CursorPosition> cursor_position() override {
    if (!input_is_terminal() || !output_is_terminal() || !in_front()) return std::nullopt;
    auto raw = std::make_unique<RawMode>();
    if (!raw->active()) return std::nullopt;
    write("\x1b[6n");
    long long asked = monotonic_ms();
    std::string reply;
    while (reply.size() < 64) {
      long long left = asked + kReplyWaitMs - monotonic_ms();
      if (left <= 0 || !input_within(static_cast<int>(left))) {
        late_reply_ = std::move(raw);
        late_reply_until_ = asked + kLateReplyMs;
        return std::nullopt;
      }
      char c;
      if (read(STDIN_FILENO, &c, 1) != 1) return std::nullopt;
      reply += c;
      if (c == 'R') break;
    }
    std::size_t escape = reply.rfind("\x1b[");
    if (escape == std::string::npos) return std::nullopt;
    CursorPosition at;
    if (std::sscanf(reply.c_str() + escape, "\x1b[%d;%dR", &at.row, &at.column) != 2)
      return std::nullopt;
    return at;
  }

  // On a terminal each write goes at once, so that a person sees the
  // progress line move; elsewhere (a file, a pipe, a file on a share) the
  // lines gather into writes of up to 64 KiB.
  void write(std::string_view bytes) override {
    if (!gathering()) {
      note(write_all(STDOUT_FILENO, bytes));
      return;
    }
    std::size_t length = static_cast<std::size_t>(gathered_length);
    if (length + bytes.size() > kGatherCapacity) {
      note(write_gathered());
      length = 0;
    }
    if (bytes.size() >= kGatherCapacity) {
      note(write_all(STDOUT_FILENO, bytes));
      return;
    }
    std::memcpy(gathered_bytes + length, bytes.data(), bytes.size());
    gathered_length = static_cast<sig_atomic_t>(length + bytes.size());
  }

  void flush() override { note(write_gathered()); }

  bool in_foreground() override { return in_front(); }

  FsError output_error() override { return output_error_; }

  // A key that sends several bytes (an arrow, a function key) counts as one:
  // what follows it at once is thrown away with it.
  void wait_for_key() override {
    flush();
    drain_late_reply();
    RawMode raw;
    usleep(kPauseMs * 1000);
    tcflush(STDIN_FILENO, TCIFLUSH);
    char key;
    ssize_t n;
    do {
      n = read(STDIN_FILENO, &key, 1);
    } while (n < 0 && errno == EINTR);
    if (n == 1 && input_within(kKeyTailMs)) tcflush(STDIN_FILENO, TCIFLUSH);
  }

  bool plain_line(StandardStream stream, std::string_view text) override {
    // After what the console has gathered, wherever the two streams go.
    flush();
    int error = write_all(stream == StandardStream::Error ? STDERR_FILENO : STDOUT_FILENO,
                          std::string(text) + "\n");
    if (stream == StandardStream::Output) note(error);
    return error == 0;
  }

  // A terminal of an unknown kind, or one that says it is dumb, gets no
  // sequence it might show as text.
  bool takes_escapes() override {
    const char* kind = std::getenv("TERM");
    return kind && *kind && std::strcmp(kind, "dumb") != 0;
  }

  void set_interrupt_cleanup(std::string_view bytes) override {
    keep_for_signal(bytes, cleanup_bytes, &cleanup_length);
  }

  void set_resume(std::string_view bytes) override {
    keep_for_signal(bytes, resume_bytes, &resume_length);
  }

 private:
  bool gathering() {
    if (gathering_ == Unknown) {
      gathering_ = output_is_terminal() ? No : Yes;
      if (gathering_ == Yes) catch_ending_signals();
    }
    return gathering_ == Yes;
  }

  enum { Unknown, No, Yes } gathering_ = Unknown;

  void note(int error) {
    if (error != 0 && output_error_ == FsError::None) output_error_ = error_kind(error);
  }
  FsError output_error_ = FsError::None;

  // Reads what the terminal still owed of its answer, up to the 'R' that
  // ends it or the end of the time it is given, and throws it away.
  void drain_late_reply() {
    if (!late_reply_) return;
    for (;;) {
      long long left = late_reply_until_ - monotonic_ms();
      if (left <= 0 || !input_within(static_cast<int>(left))) break;
      char c;
      if (read(STDIN_FILENO, &c, 1) != 1 || c == 'R') break;
    }
    tcflush(STDIN_FILENO, TCIFLUSH);
    late_reply_.reset();
  }

  static constexpr int kReplyWaitMs = 1000;
  // From the question: how late an answer is still caught.
  static constexpr long long kLateReplyMs = 3000;
  std::unique_ptr<RawMode> late_reply_;
  long long late_reply_until_ = 0;
  static constexpr int kPauseMs = 100;
  static constexpr int kKeyTailMs = 30;
};

class PosixClock : public Clock {
 public:
  ClockReading now() override {
    struct timespec ts;
    clock_gettime(CLOCK_REALTIME, &ts);
    struct tm local;
    localtime_r(&ts.tv_sec, &local);
    ClockReading reading;
    reading.year = local.tm_year + 1900;
    reading.month = local.tm_mon + 1;
    reading.day = local.tm_mday;
    reading.hour = local.tm_hour;
    reading.minute = local.tm_min;
    reading.second = std::min(local.tm_sec, 59);
    reading.hundredths = static_cast<int>(ts.tv_nsec / 10000000);
    return reading;
  }
};

class PosixEnvironment : public Environment {
 public:
  std::optional<std::string> get(std::string_view name) override {
    const char* value = std::getenv(std::string(name).c_str());
    if (!value) return std::nullopt;
    return std::string(value);
  }
};

// A standard stream that the run was started without would be given to the
// next file opened, and the console's lines would go into that file: each
// one missing is taken by the null device before anything else is opened.
void open_missing_standard_streams() {
  for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
    if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    int null = ::open("/dev/null", O_RDWR | O_NOCTTY);  // the lowest free number: this one
    if (null == fd) continue;
    if (null >= 0) ::close(null);
    _exit(kExitUnforeseenFailure);  // nothing can be shown, and no file may be touched
  }
}

struct StandardStreams {
  StandardStreams() { open_missing_standard_streams(); }
};

}  // namespace

struct HostPlatform::Services {
  StandardStreams streams;  // first, before any other service opens a file
  PosixFileSystem files;
  PosixTerminal terminal;
  PosixClock clock;
  PosixEnvironment environment;
};

HostPlatform::HostPlatform() : services_(std::make_unique<Services>()) {
  // A closed pipe on standard output must not kill the run mid-file, and a
  // file that reaches the size limit fails the write as a full disk does.
  ::signal(SIGPIPE, SIG_IGN);
  ::signal(SIGXFSZ, SIG_IGN);
}

HostPlatform::~HostPlatform() = default;

// The system hands over separate words; they are joined again by single
// blanks.
std::string HostPlatform::command_tail(int argc, char** argv) const {
  std::string tail;
  for (int i = 1; i < argc; ++i) {
    if (i > 1) tail += ' ';
    tail += argv[i];
  }
  return tail;
}

Platform HostPlatform::platform() {
  return Platform{&services_->files, &services_->terminal, &services_->clock,
                  &services_->environment};
}

}  // namespace bbs
