/*
 * Starts a program with fork and exec, collects what it writes through two pipes and turns its
 * wait status into a ProgramResult. run_built_program assembles the variables, with TZ set to UTC
 * and the clock variables added, and hands over to run_process, which takes a full argument list.
 * The parent reads until both pipes reach end of file and only then waits for the child, so a run
 * lasts as long as some process holds a write end open.
 */
#include "program_run.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <stdexcept>

#ifndef BBS_FAKETIME_LIBRARY
#define BBS_FAKETIME_LIBRARY ""
#endif

namespace bbs::testing {

std::vector<std::string> fixed_clock_variables(const std::string& fake_time) {
  if (std::string(BBS_FAKETIME_LIBRARY).empty())
    throw std::runtime_error("a fixed clock needs libfaketime (Debian package: faketime)");
  return {std::string("LD_PRELOAD=") + BBS_FAKETIME_LIBRARY, "FAKETIME=" + fake_time,
          "FAKETIME_DONT_FAKE_MONOTONIC=1"};
}

ProgramResult run_built_program(const std::string& program, const std::vector<std::string>& args,
                                const RunOptions& options) {
  std::vector<std::string> environment;
  for (const auto& [name, value] : options.environment) environment.push_back(name + "=" + value);
  environment.push_back("TZ=UTC");
  if (!options.fake_time.empty()) {
    for (std::string& variable : fixed_clock_variables(options.fake_time))
      environment.push_back(std::move(variable));
  }
  std::vector<std::string> argv = {program};
  argv.insert(argv.end(), args.begin(), args.end());
  ProcessOptions process;
  process.working_directory = options.working_directory;
  return run_process(argv, environment, process);
}

ProgramResult run_process(const std::vector<std::string>& argv_strings,
                          const std::vector<std::string>& environment,
                          const ProcessOptions& options) {
  // exec wants null-ended arrays of writable char pointers. They point into these copies, which
  // must stay unchanged until the fork.
  std::vector<std::string> env_strings = environment;
  std::vector<char*> envp;
  for (std::string& s : env_strings) envp.push_back(s.data());
  envp.push_back(nullptr);
  std::vector<std::string> argv_copy = argv_strings;
  std::vector<char*> argv;
  for (std::string& s : argv_copy) argv.push_back(s.data());
  argv.push_back(nullptr);

  int out[2];
  int err[2];
  if (pipe(out) != 0 || pipe(err) != 0) throw std::runtime_error("pipe failed");
  pid_t child = fork();
  if (child < 0) throw std::runtime_error("fork failed");
  if (child == 0) {
    int null_in = open("/dev/null", O_RDONLY);
    dup2(null_in, STDIN_FILENO);
    dup2(out[1], STDOUT_FILENO);
    // When merging, the child keeps no write end of the error pipe, so the parent soon sees its
    // end and errors stays empty.
    dup2(options.merge_error_output ? out[1] : err[1], STDERR_FILENO);
    close(out[0]);
    close(out[1]);
    close(err[0]);
    close(err[1]);
    if (!options.working_directory.empty() && chdir(options.working_directory.c_str()) != 0)
      _exit(126);
    if (options.search_path) {
      execvpe(argv[0], argv.data(), envp.data());
    } else {
      execve(argv[0], argv.data(), envp.data());
    }
    _exit(127);
  }
  // While the parent held its own write ends, read would never report end of file and the loop
  // below would not finish.
  close(out[1]);
  close(err[1]);
  ProgramResult result;
  // Both streams at once, so that neither pipe fills while the other is read.
  struct pollfd streams[2] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}};
  std::string* into[2] = {&result.output, &result.errors};
  int open_streams = 2;
  while (open_streams > 0) {
    if (poll(streams, 2, -1) < 0) continue;
    for (int i = 0; i < 2; ++i) {
      if (streams[i].fd < 0 || streams[i].revents == 0) continue;
      char buffer[4096];
      ssize_t n = read(streams[i].fd, buffer, sizeof buffer);
      if (n > 0) {
        into[i]->append(buffer, n);
        continue;
      }
      close(streams[i].fd);
      // poll ignores a negative descriptor, so a finished stream drops out while the other is
      // still read.
      streams[i].fd = -1;
      --open_streams;
    }
  }
  int wait_status = 0;
  waitpid(child, &wait_status, 0);
  // A program killed by a signal has no exit status and keeps the -1.
  if (WIFEXITED(wait_status)) result.status = WEXITSTATUS(wait_status);
  return result;
}

}  // namespace bbs::testing
