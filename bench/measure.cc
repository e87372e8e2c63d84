// Runs a command several times with standard output sent to a file and
// reports its best wall time and its peak resident memory. Kept small, since
// the memory of this program before each exec counts in the child's peak.
// Usage: measure RUNS OUTPUT_FILE COMMAND [ARG]...
// Prints: BEST_WALL_SECONDS PEAK_RSS_KIB LAST_EXIT_STATUS
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

namespace {

double now_seconds() {
  struct timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fputs("usage: measure RUNS OUTPUT_FILE COMMAND [ARG]...\n", stderr);
    return 2;
  }
  int runs = std::atoi(argv[1]);
  double best = 1e30;
  long peak = 0;
  int status = -1;
  for (int i = 0; i < runs; ++i) {
    double start = now_seconds();
    pid_t child = fork();
    if (child < 0) return 1;
    if (child == 0) {
      int out = open(argv[2], O_WRONLY | O_CREAT | O_TRUNC, 0666);
      if (out < 0 || dup2(out, STDOUT_FILENO) < 0) _exit(126);
      close(out);
      execv(argv[3], argv + 3);
      _exit(127);
    }
    int wait_status = 0;
    struct rusage usage;
    if (wait4(child, &wait_status, 0, &usage) < 0) return 1;
    double wall = now_seconds() - start;
    if (wall < best) best = wall;
    if (usage.ru_maxrss > peak) peak = usage.ru_maxrss;
    status = WIFEXITED(wait_status) ? WEXITSTATUS(wait_status) : -1;
  }
  std::printf("%.4f %ld %d\n", best, peak, status);
  return 0;
}
