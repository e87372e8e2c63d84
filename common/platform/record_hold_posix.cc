// Byte holds by open-file-description locks: they belong to the opening,
// not to the process, so no other opening of the file in the same run can
// drop them, and they go when the file is closed.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <thread>

#include "posix_calls.h"
#include "record_hold.h"

namespace bbs {

namespace {

// Kernels and file systems without these locks: the run goes on unheld,
// as every run did before.
bool no_locks_here(int code) {
  return code == EINVAL || code == ENOLCK || code == EOPNOTSUPP || code == ENOSYS;
}

}  // namespace

int hold_file_bytes(int fd, std::uint64_t offset, std::uint64_t count,
                    std::chrono::milliseconds wait) {
  int flags = retried([&] { return fcntl(fd, F_GETFL); });
  if (flags < 0) return errno;
  struct flock range {};
  range.l_type = (flags & O_ACCMODE) == O_RDONLY ? F_RDLCK : F_WRLCK;
  range.l_whence = SEEK_SET;
  range.l_start = static_cast<off_t>(offset);
  range.l_len = static_cast<off_t>(count);
  // A poll rather than F_OFD_SETLKW, whose wait no timer of the run's own
  // could end.
  auto deadline = std::chrono::steady_clock::now() + wait;
  auto pause = std::chrono::milliseconds(1);
  for (;;) {
    if (retried([&] { return fcntl(fd, F_OFD_SETLK, &range); }) == 0) return 0;
    int code = errno;
    if (no_locks_here(code)) return 0;
    if (code != EAGAIN && code != EACCES) return code;
    if (std::chrono::steady_clock::now() >= deadline) return EAGAIN;
    std::this_thread::sleep_for(pause);
    pause = std::min(pause * 2, std::chrono::milliseconds(50));
  }
}

std::string still_held(std::chrono::milliseconds wait) {
  auto tenths = (wait.count() + 50) / 100;
  std::string seconds = std::to_string(tenths / 10);
  if (tenths % 10 != 0) seconds += "." + std::to_string(tenths % 10);
  return "another run held these bytes all through the " + seconds + " seconds waited";
}

}  // namespace bbs
