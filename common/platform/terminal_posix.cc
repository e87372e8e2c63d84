// The terminal of a POSIX machine on standard input and output: what it is,
// its answer to the cursor question, a key awaited, and redirected output
// gathered into large writes. What a signal puts back on it is kept by
// terminal_signals_posix.cc.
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
#include "terminal_signals_posix.h"

namespace bbs {

namespace {

// Milliseconds on a clock that does not jump.
long long monotonic_ms() {
  struct timespec ts {};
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
  struct winsize ws {};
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
  GatheredOutput store = gather_store();
  std::size_t length = static_cast<std::size_t>(*store.length);
  if (length + bytes.size() > store.capacity) {
    note(write_gathered());
    length = 0;
  }
  if (bytes.size() >= store.capacity) {
    note(write_all(STDOUT_FILENO, bytes));
    return;
  }
  std::memcpy(store.bytes + length, bytes.data(), bytes.size());
  *store.length = static_cast<sig_atomic_t>(length + bytes.size());
}

GatheredOutput* PosixTerminal::gathered_output() {
  if (!gathering()) return nullptr;
  gathered_ = gather_store();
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
  keep_interrupt_cleanup(bytes);
}

void PosixTerminal::set_resume(std::string_view bytes) {
  keep_resume(bytes);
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
