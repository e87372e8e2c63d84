/*
 * Runs a program under strace in a child process and reads the trace that strace leaves. The
 * runner writes the trace, standard output and standard error into the run's own directory, waits
 * up to a limit and turns the wait status into an outcome. The two trace readers work on text
 * alone and share one line parser, so they take any trace of the form strace -f writes. One
 * numbers the calls after the program's start; the other follows folder descriptors to find
 * changed names outside the home.
 */
#include "traced_run.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <map>
#include <sstream>
#include <stdexcept>

namespace bbs::testing::sweep {

namespace {

// "1234 openat(AT_FDCWD, ...) = 3": the call's name, or "" for a line that
// records no call (a signal, the end of the process).
std::string call_name(const std::string& line, std::size_t* args_at) {
  // strace pads the process number with blanks.
  std::size_t start = line.find_first_not_of(' ', line.find(' '));
  // A line without a blank makes both searches give npos and ends here as no call.
  if (start == std::string::npos) return "";
  std::size_t end = start;
  while (end < line.size() &&
         (std::isalnum(static_cast<unsigned char>(line[end])) || line[end] == '_'))
    ++end;
  // Signal and exit lines start with "---" or "+++", and the second half of a split call with
  // "<...", so end stays at start and they give no name.
  if (end == start || end >= line.size() || line[end] != '(') return "";
  *args_at = end + 1;
  return line.substr(start, end - start);
}

// The quoted texts among a call's arguments: its paths.
std::vector<std::string> quoted(const std::string& args) {
  std::vector<std::string> texts;
  for (std::size_t at = args.find('"'); at != std::string::npos; at = args.find('"', at + 1)) {
    std::string text;
    std::size_t i = at + 1;
    for (; i < args.size() && args[i] != '"'; ++i) {
      // The backslash is dropped and the next character taken as it is, so an escaped quote does
      // not end the text.
      if (args[i] == '\\' && i + 1 < args.size()) ++i;
      text += args[i];
    }
    texts.push_back(text);
    // Moves to the closing quote, so the next search starts behind it. For a text cut off before
    // its quote, i is the size and the loop ends.
    at = i;
  }
  return texts;
}

std::string joined(const std::string& folder, const std::string& name) {
  if (name.empty() || name[0] == '/' || folder.empty()) return name;
  return folder.back() == '/' ? folder + name : folder + "/" + name;
}

// The quoted texts among a call's arguments, each one that follows a
// descriptor of a known folder taken from there: its paths.
std::vector<std::string> paths_in(const std::string& args,
                                  const std::map<std::string, std::string>& folders) {
  std::vector<std::string> paths;
  std::vector<std::string> texts = quoted(args);
  std::size_t from = 0;
  for (const std::string& text : texts) {
    // In `3, "a", 4, "b") = 0` the second text has the comma after 4 before it and the comma after
    // "a" before that, which leaves " 4", trimmed to "4" for the lookup. AT_FDCWD is no key in the
    // map, so its text stays as written.
    std::size_t at = args.find('"', from);
    std::size_t comma = args.rfind(',', at);
    std::size_t start = comma == std::string::npos ? 0 : args.rfind(',', comma - 1);
    start = start == std::string::npos || comma == std::string::npos ? 0 : start + 1;
    std::string before = comma == std::string::npos ? "" : args.substr(start, comma - start);
    before.erase(0, before.find_first_not_of(' '));
    auto folder = folders.find(before);
    paths.push_back(folder == folders.end() ? text : joined(folder->second, text));
    // Past the closing quote, escapes and all.
    std::size_t i = at + 1;
    while (i < args.size() && args[i] != '"') i += args[i] == '\\' ? 2 : 1;
    from = i + 1;
  }
  return paths;
}

bool succeeded(const std::string& line) {
  // A line without a result, such as a call that never returned, counts as not succeeded. The last
  // ") = " is taken because a quoted argument may hold the same characters.
  std::size_t equals = line.rfind(") = ");
  return equals != std::string::npos && line.compare(equals + 4, 2, "-1") != 0;
}

bool changes_names(const std::string& name, const std::string& args) {
  static const char* const kChanging[] = {
      "creat",     "unlink",    "unlinkat", "rename", "renameat", "renameat2",
      "mkdir",     "mkdirat",   "rmdir",    "link",   "linkat",   "symlink",
      "symlinkat", "chmod",     "fchmodat", "chown",  "lchown",   "fchownat",
      "truncate",  "utimensat", "utimes",   "mknod",  "mknodat"};
  for (const char* changing : kChanging)
    if (name == changing) return true;
  if (name != "open" && name != "openat") return false;
  for (const char* flag : {"O_WRONLY", "O_RDWR", "O_CREAT", "O_TRUNC"})
    if (args.find(flag) != std::string::npos) return true;
  return false;
}

// Waits for the process for at most `seconds`; false when it had to be
// ended (with its whole group).
bool waited(pid_t child, double seconds, int* wait_status) {
  // A pidfd becomes readable when the process ends, so poll can wait with a time limit without
  // spinning. Where the kernel refuses one, the loop below asks every millisecond instead.
  int pidfd = static_cast<int>(syscall(SYS_pidfd_open, child, 0));
  if (pidfd >= 0) {
    struct pollfd ready = {pidfd, POLLIN, 0};
    int n;
    do {
      n = poll(&ready, 1, static_cast<int>(seconds * 1000));
    } while (n < 0 && errno == EINTR);
    close(pidfd);
    bool ended = n > 0;
    // The negative number reaches the whole group, strace and the program alike. It relies on the
    // child having made itself a group leader in run_traced.
    if (!ended) kill(-child, SIGKILL);
    // Needed on both ways out: it reaps the child and fills in wait_status.
    while (waitpid(child, wait_status, 0) < 0 && errno == EINTR) {
    }
    return ended;
  }
  auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (waitpid(child, wait_status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > deadline) {
      kill(-child, SIGKILL);
      waitpid(child, wait_status, 0);
      return false;
    }
    usleep(1000);
  }
  return true;
}

}  // namespace

std::vector<Call> calls_in_trace(const std::string& trace) {
  std::vector<Call> calls;
  std::map<std::string, int> seen;
  std::istringstream lines(trace);
  std::string line;
  bool started = false;
  while (std::getline(lines, line)) {
    std::size_t args_at = 0;
    std::string name = call_name(line, &args_at);
    if (name.empty()) continue;
    // strace counts the execve as the first call of its name.
    int occurrence = ++seen[name];
    // Calls up to and including the first execve are left out of the list but already counted in
    // seen, so a later execve is occurrence 2.
    if (!started) {
      started = name == "execve";
      continue;
    }
    calls.push_back({name, occurrence, line.substr(line.find_first_not_of(' ', line.find(' ')))});
  }
  return calls;
}

Outcome run_traced(const TracedRun& run) {
  std::string trace = run.directory + "/trace";
  std::vector<std::string> words = {"strace", "-f", "-qq", "-o", trace};
  words.insert(words.end(), run.strace_options.begin(), run.strace_options.end());
  words.insert(words.end(), {"--", run.program, run.argument});
  std::vector<std::string> environment = {"WCNODEID=1", "HOMEPATH=" + run.directory + "/home/",
                                          "TZ=UTC"};
  // These pointers reach into the strings of words and environment, so neither vector may change
  // from here until the execve.
  std::vector<char*> argv;
  for (std::string& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);
  std::vector<char*> envp;
  for (std::string& e : environment) envp.push_back(e.data());
  envp.push_back(nullptr);
  std::string out = run.directory + "/out";
  std::string err = run.directory + "/err";

  auto started = std::chrono::steady_clock::now();
  pid_t child = fork();
  if (child < 0) throw std::runtime_error("fork failed");
  if (child == 0) {
    // A group of its own lets a timeout end everything the run started without touching the test
    // process.
    setpgid(0, 0);
    int in = open("/dev/null", O_RDONLY);
    int o = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    int e = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // _exit skips the exit handlers and stream buffers copied from the parent. The parent sees 126
    // for a failed setup and 127 for a failed execve as ordinary exit statuses.
    if (in < 0 || o < 0 || e < 0 || chdir(run.directory.c_str()) != 0) _exit(126);
    dup2(in, 0);
    dup2(o, 1);
    dup2(e, 2);
    for (int fd : {in, o, e})
      if (fd > 2) close(fd);
    execve("/usr/bin/strace", argv.data(), envp.data());
    _exit(127);
  }
  int wait_status = 0;
  bool ended = waited(child, kLongestRunSeconds, &wait_status);
  Outcome outcome;
  outcome.seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  // Asked first, because after a timeout wait_status usually tells of the SIGKILL sent by waited,
  // which would pass for a signal of the run's own.
  if (!ended) {
    outcome.ending = Ending::TimedOut;
  } else if (WIFSIGNALED(wait_status)) {
    // strace ends itself with the signal that ended its program, so this is the program's signal.
    outcome.ending = Ending::Signalled;
    outcome.status = WTERMSIG(wait_status);
  } else {
    outcome.status = WEXITSTATUS(wait_status);
  }
  outcome.output = read_file(out);
  outcome.errors = read_file(err);
  return outcome;
}

// The programs reach every name from a descriptor of its folder, so the
// folders' paths are followed through the openings that give them.
std::vector<std::string> written_outside(const std::string& trace, const std::string& home) {
  std::vector<std::string> outside;
  std::map<std::string, std::string> folders;  // a descriptor's number, and its path
  std::istringstream lines(trace);
  std::string line;
  while (std::getline(lines, line)) {
    std::size_t args_at = 0;
    std::string name = call_name(line, &args_at);
    if (name.empty() || !succeeded(line)) continue;
    std::string args = line.substr(args_at);
    std::vector<std::string> paths = paths_in(args, folders);
    // Must come before the test for changes, since folders are opened read-only. With "3" known as
    // /h, `openat(3, "Data", O_RDONLY) = 4` stores "4" as /h/Data; a number given out again
    // replaces its old path.
    if ((name == "open" || name == "openat") && !paths.empty())
      folders[line.substr(line.rfind(") = ") + 4)] = paths.front();
    if (!changes_names(name, args)) continue;
    for (const std::string& path : paths)
      if (path.rfind(home, 0) != 0) outside.push_back(name + " " + path);
  }
  return outside;
}

}  // namespace bbs::testing::sweep
