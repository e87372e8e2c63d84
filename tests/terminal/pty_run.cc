/*
 * Runs a program on a pseudo-terminal of 25 rows and 80 columns, with the test at the master end
 * playing the terminal and the person at the keys. One loop collects output, answers a cursor
 * position query after a set delay and presses keys once a given text has appeared. When the
 * program is gone, the input it left unread is taken from the slave end, as a shell would find it.
 */
#include "pty_run.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <stdexcept>

namespace bbs::testing {

namespace {

// Monotonic, so a change of the system clock cannot upset the delays.
long long now_ms() {
  struct timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<long long>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

// Reads what the program sent within the time.
void read_output(int master, int timeout_ms, std::string* output) {
  struct pollfd in = {master, POLLIN, 0};
  if (poll(&in, 1, timeout_ms) <= 0) return;
  char buffer[4096];
  ssize_t n = read(master, buffer, sizeof buffer);
  if (n > 0) output->append(buffer, static_cast<std::size_t>(n));
}

// In canonical mode a read waits for a whole line, so that mode is turned off first; with VMIN and
// VTIME at 0, a read with nothing pending returns 0 and ends the loop.
std::string pending_input(int slave) {
  struct termios modes;
  tcgetattr(slave, &modes);
  modes.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
  modes.c_cc[VMIN] = 0;
  modes.c_cc[VTIME] = 0;
  tcsetattr(slave, TCSANOW, &modes);
  std::string input;
  char buffer[256];
  ssize_t n;
  while ((n = read(slave, buffer, sizeof buffer)) > 0) input.append(buffer, n);
  return input;
}

}  // namespace

PtyResult run_on_pty(const PtyRun& run) {
  int master = posix_openpt(O_RDWR | O_NOCTTY);
  if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0)
    throw std::runtime_error("no pseudo-terminal");
  std::string slave_name = ptsname(master);
  // Kept open here too, so that what reaches the terminal after the program
  // has gone stays readable.
  int slave = open(slave_name.c_str(), O_RDWR | O_NOCTTY);
  struct winsize size = {25, 80, 0, 0};
  ioctl(slave, TIOCSWINSZ, &size);
  struct termios modes;
  tcgetattr(slave, &modes);
  modes.c_oflag &= ~static_cast<tcflag_t>(OPOST);  // the bytes as sent
  tcsetattr(slave, TCSANOW, &modes);

  std::vector<std::string> argv_copy = run.argv;
  std::vector<char*> argv;
  // execve wants writable pointers ended by a null, so they point into copies, which must stay
  // unchanged until the fork.
  for (std::string& s : argv_copy) argv.push_back(s.data());
  argv.push_back(nullptr);
  std::vector<std::string> env_copy = run.environment;
  std::vector<char*> envp;
  for (std::string& s : env_copy) envp.push_back(s.data());
  envp.push_back(nullptr);

  long long started = now_ms();
  pid_t child = fork();
  if (child < 0) throw std::runtime_error("fork failed");
  if (child == 0) {
    // Only a session leader without a terminal can take one as its controlling terminal, so this
    // comes before the open and the ioctl.
    setsid();
    int tty = open(slave_name.c_str(), O_RDWR);  // the controlling terminal
    ioctl(tty, TIOCSCTTY, 0);
    dup2(tty, STDIN_FILENO);
    dup2(tty, STDOUT_FILENO);
    dup2(tty, STDERR_FILENO);
    execve(argv[0], argv.data(), envp.data());
    // Reached only when execve fails; _exit skips the exit handlers and buffers copied from the
    // test process.
    _exit(127);
  }

  PtyResult result;
  long long reply_due = -1;
  bool replied = false;
  long long next_key = 0;
  int wait_status = 0;
  bool ended = false;
  // Goes on after the program has ended while an answer is due, so that a late answer still
  // arrives and shows in left_for_shell.
  while (!ended || (reply_due >= 0 && !replied)) {
    if (reply_due < 0 && run.reply_after_ms >= 0 &&
        result.output.find("\x1b[6n") != std::string::npos)
      reply_due = now_ms() + run.reply_after_ms;
    if (reply_due >= 0 && !replied && now_ms() >= reply_due) {
      ssize_t put = write(master, run.reply.data(), run.reply.size());
      (void)put;
      replied = true;
    }
    if (!ended && !run.key_after.empty() && now_ms() >= next_key &&
        result.output.find(run.key_after) != std::string::npos) {
      ssize_t put = write(master, "k", 1);
      (void)put;
      // The text stays in the collected output, so the key is repeated about every 100 ms until
      // the program ends.
      next_key = now_ms() + 100;
    }
    read_output(master, 10, &result.output);
    if (!ended && waitpid(child, &wait_status, WNOHANG) == child) {
      ended = true;
      result.run_ms = now_ms() - started;
    }
    // After 20 seconds a program still running is killed; it has no exit status, so `status` keeps
    // its initial value.
    if (now_ms() - started > 20000) break;
  }
  if (!ended) {
    kill(child, SIGKILL);
    waitpid(child, &wait_status, 0);
  }
  // What the program sent last, and an echo of a late answer.
  for (int i = 0; i < 10; ++i) read_output(master, 20, &result.output);
  result.left_for_shell = pending_input(slave);
  close(slave);
  close(master);
  if (WIFEXITED(wait_status)) result.status = WEXITSTATUS(wait_status);
  return result;
}

}  // namespace bbs::testing
