// The terminal of a POSIX machine on standard input and output: its modes,
// the signals that must put them back, and redirected output gathered into
// large writes.
#include "terminal_posix.h"

#include <langinfo.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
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

#include "posix_calls.h"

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

// How many RawMode objects live, one inside another.
int raw_depth = 0;

}  // namespace

// Keys arrive one at a time and are not echoed, for as long as it lives.
// One may live inside another: the outermost keeps the modes to restore.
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

namespace {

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
  return retried([&] { return poll(&in, 1, milliseconds); }) > 0;
}

}  // namespace

PosixTerminal::PosixTerminal() = default;

bool PosixTerminal::output_is_terminal() {
  return isatty(STDOUT_FILENO) == 1;
}

bool PosixTerminal::input_is_terminal() {
  return isatty(STDIN_FILENO) == 1;
}

bool PosixTerminal::utf8() {
  std::setlocale(LC_CTYPE, "");
  const char* codeset = nl_langinfo(CODESET);
  return codeset && (std::strcmp(codeset, "UTF-8") == 0 || std::strcmp(codeset, "utf8") == 0);
}

TerminalSize PosixTerminal::size() {
  TerminalSize result;
  struct winsize ws;
  if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &ws) == 0 && ws.ws_row > 0 && ws.ws_col > 0) {
    result.rows = ws.ws_row;
    result.columns = ws.ws_col;
  }
  return result;
}

PosixTerminal::~PosixTerminal() {
  flush();
  drain_late_reply();
}

// The terminal answers ESC [ row ; column R. Keys typed before the answer
// are read past; a terminal that does not answer in time gets no second
// chance. Its answer may still come (ssh over a slow link): the terminal
// stays without echo, and the answer is read and thrown away before the
// run ends rather than left for the shell.
std::optional<CursorPosition> PosixTerminal::cursor_position() {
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
void PosixTerminal::write(std::string_view bytes) {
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

GatheredOutput* PosixTerminal::gathered_output() {
  if (!gathering()) return nullptr;
  gathered_ = GatheredOutput{gathered_bytes, kGatherCapacity, &gathered_length};
  return &gathered_;
}

void PosixTerminal::flush() {
  note(write_gathered());
}

bool PosixTerminal::in_foreground() {
  return in_front();
}

// A key that sends several bytes (an arrow, a function key) counts as one:
// what follows it at once is thrown away with it.
void PosixTerminal::wait_for_key() {
  flush();
  drain_late_reply();
  RawMode raw;
  usleep(kPauseMs * 1000);
  tcflush(STDIN_FILENO, TCIFLUSH);
  char key;
  ssize_t n = retried([&] { return read(STDIN_FILENO, &key, 1); });
  if (n == 1 && input_within(kKeyTailMs)) tcflush(STDIN_FILENO, TCIFLUSH);
}

bool PosixTerminal::plain_line(StandardStream stream, std::string_view text) {
  // After what the console has gathered, wherever the two streams go.
  flush();
  int error = write_all(stream == StandardStream::Error ? STDERR_FILENO : STDOUT_FILENO,
                        std::string(text) + "\n");
  if (stream == StandardStream::Output) note(error);
  return error == 0;
}

// A terminal of an unknown kind, or one that says it is dumb, gets no
// sequence it might show as text.
bool PosixTerminal::takes_escapes() {
  const char* kind = std::getenv("TERM");
  return kind && *kind && std::strcmp(kind, "dumb") != 0;
}

void PosixTerminal::set_interrupt_cleanup(std::string_view bytes) {
  keep_for_signal(bytes, cleanup_bytes, &cleanup_length);
}

void PosixTerminal::set_resume(std::string_view bytes) {
  keep_for_signal(bytes, resume_bytes, &resume_length);
}

bool PosixTerminal::gathering() {
  if (gathering_ == Unknown) {
    gathering_ = output_is_terminal() ? No : Yes;
    if (gathering_ == Yes) catch_ending_signals();
  }
  return gathering_ == Yes;
}

void PosixTerminal::note(int error) {
  if (error == 0 || output_error_ != FsError::None) return;
  output_error_ = error_kind(error);
  output_error_code_ = error;
}

std::string PosixTerminal::output_error_reason() {
  return output_error_code_ == 0 ? std::string() : std::string(std::strerror(output_error_code_));
}

// Reads what the terminal still owed of its answer, up to the 'R' that
// ends it or the end of the time it is given, and throws it away.
void PosixTerminal::drain_late_reply() {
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

}  // namespace bbs
