// The process of a POSIX machine: the host platform's services made in
// their order, the command tail out of the words the system hands over, the
// environment and the C library's local time.
#include <fcntl.h>
#include <signal.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <string>

#include "exit_status.h"
#include "files_posix.h"
#include "platform.h"
#include "terminal_posix.h"

namespace bbs {

namespace {

class PosixClock : public Clock {
 public:
  ClockReading now() override {
    struct timespec ts {};
    clock_gettime(CLOCK_REALTIME, &ts);
    struct tm local {};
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
