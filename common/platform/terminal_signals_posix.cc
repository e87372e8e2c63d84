// What a signal that ends, stops or continues the run puts back on the
// terminal of a POSIX machine: the modes, the console's bytes to undo, and
// redirected output gathered but not yet written. Kept in plain storage,
// since the handlers may use nothing else.
#include "terminal_signals_posix.h"

#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace bbs {

namespace {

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

}  // namespace

// Only the terminal's foreground may change its modes or ask it anything; a
// run in the background would be stopped for trying.
bool in_front() {
  pid_t front = tcgetpgrp(STDIN_FILENO);
  return front != -1 && front == getpgrp();
}

namespace {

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
constexpr std::size_t kGatherCapacity = std::size_t{64} * 1024;
char gathered_bytes[kGatherCapacity];
volatile sig_atomic_t gathered_length = 0;

}  // namespace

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

namespace {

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

}  // namespace

void catch_ending_signals() {
  static bool caught = false;
  if (caught) return;
  caught = true;
  for (int s : kEndingSignals) {
    // A signal that was ignored when the run started stays ignored.
    struct sigaction before {};
    if (sigaction(s, nullptr, &before) == 0 && before.sa_handler == SIG_IGN) continue;
    catch_signal(s, put_terminal_back_and_die);
  }
  struct sigaction before {};
  if (sigaction(SIGTSTP, nullptr, &before) == 0 && before.sa_handler != SIG_IGN)
    catch_signal(SIGTSTP, stop_with_terminal_back);
  catch_signal(SIGCONT, apply_terminal_again);
}

namespace {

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
  sigset_t before_{};
};

}  // namespace

int write_gathered() {
  if (gathered_length == 0) return 0;
  EndingSignalsHeld held;
  int error = write_all(STDOUT_FILENO, std::string_view(gathered_bytes, gathered_length));
  gathered_length = 0;
  return error;
}

GatheredOutput gather_store() {
  return GatheredOutput{gathered_bytes, kGatherCapacity, &gathered_length};
}

namespace {

// How many RawMode objects live, one inside another.
int raw_depth = 0;

// Copies bytes where a handler reads them: the length is 0 while they change.
void keep_for_signal(std::string_view bytes, char* store, volatile sig_atomic_t* length) {
  *length = 0;
  std::size_t n = std::min(bytes.size(), kCleanupCapacity);
  if (n == 0) return;
  std::memcpy(store, bytes.data(), n);
  *length = static_cast<sig_atomic_t>(n);
  catch_ending_signals();
}

}  // namespace

RawMode::RawMode() {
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

RawMode::~RawMode() {
  if (!active_) return;
  if (--raw_depth > 0) return;
  modes_changed = 0;
  tcsetattr(STDIN_FILENO, TCSANOW, &saved_modes);
}

void keep_interrupt_cleanup(std::string_view bytes) {
  keep_for_signal(bytes, cleanup_bytes, &cleanup_length);
}

void keep_resume(std::string_view bytes) {
  keep_for_signal(bytes, resume_bytes, &resume_length);
}

}  // namespace bbs
