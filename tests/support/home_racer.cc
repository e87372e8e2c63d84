// Another local user racing Tarvendo for its batch file: it watches the home
// with inotify and, each time PreScan.new or PreScan.bat is made, written or
// moved into place, tries to rename its own world-writable file over it, as
// one who wants his commands in the batch that cron runs next would.
//
// Usage: home_racer HOME CONTROL SECONDS
// It makes CONTROL/ready once its watch is set, and ends when CONTROL/stop
// is made or SECONDS have passed. Its line on standard output is
// "armed A tries T": whether it could make a file of its own in the home,
// and the renames it tried. Whether one took the batch the test sees for
// itself: a rename that an event seen late lets through only fills a name
// that the run has just cleared, and the run's own move replaces it.
#include <fcntl.h>
#include <poll.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

constexpr char kForeignBatch[] = "echo pwned\r\n";

struct Race {
  std::string home;
  std::string own;  // the racer's file, ready to be renamed into place
  long tries = 0;
};

// A fresh file of the racer's, which every user may write.
bool make_own(const Race& race) {
  int fd = open(race.own.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
  if (fd < 0) return false;
  bool whole = write(fd, kForeignBatch, sizeof kForeignBatch - 1) ==
               static_cast<ssize_t>(sizeof kForeignBatch - 1);
  fchmod(fd, 0666);
  close(fd);
  return whole;
}

void strike(Race& race, const char* name) {
  ++race.tries;
  if (rename(race.own.c_str(), (race.home + "/" + name).c_str()) == 0) make_own(race);
}

bool is_target(const char* name) {
  return std::strcmp(name, "PreScan.new") == 0 || std::strcmp(name, "PreScan.bat") == 0;
}

// Every event of the buffer; true when the stop file came.
bool take_events(Race& race, const char* buffer, ssize_t size, int control_watch) {
  bool stop = false;
  for (const char* at = buffer; at < buffer + size;) {
    const auto* event = reinterpret_cast<const inotify_event*>(at);
    at += sizeof(inotify_event) + event->len;
    if (event->len == 0) continue;
    if (event->wd == control_watch) {
      stop = stop || std::strcmp(event->name, "stop") == 0;
      continue;
    }
    if (is_target(event->name) && !(event->mask & IN_MOVED_FROM)) strike(race, event->name);
  }
  return stop;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: home_racer HOME CONTROL SECONDS\n");
    return 2;
  }
  Race race;
  race.home = argv[1];
  std::string control = argv[2];
  race.own = race.home + "/.racer-" + std::to_string(getpid());
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(std::atoi(argv[3]));

  int watcher = inotify_init1(IN_CLOEXEC);
  if (watcher < 0) return std::perror("inotify_init1"), 2;
  const uint32_t kMade = IN_CREATE | IN_MOVED_TO | IN_CLOSE_WRITE | IN_MODIFY | IN_ATTRIB;
  if (inotify_add_watch(watcher, race.home.c_str(), kMade) < 0) return std::perror("watch"), 2;
  int control_watch = inotify_add_watch(watcher, control.c_str(), IN_CREATE);
  if (control_watch < 0) return std::perror("watch control"), 2;
  // Without a file of his own in the home the racer has nothing to swap in:
  // the home does not let him write, and he says so by the count.
  bool armed = make_own(race);
  int ready = open((control + "/ready").c_str(), O_WRONLY | O_CREAT, 0644);
  if (ready < 0) return std::perror("ready"), 2;
  close(ready);

  alignas(inotify_event) char buffer[16384];
  while (std::chrono::steady_clock::now() < deadline) {
    pollfd waiting{watcher, POLLIN, 0};
    if (poll(&waiting, 1, 100) <= 0) continue;
    ssize_t size = read(watcher, buffer, sizeof buffer);
    if (size < 0 && errno == EINTR) continue;
    if (size <= 0) break;
    if (!armed) {
      armed = make_own(race);
      if (!armed) continue;
    }
    if (take_events(race, buffer, size, control_watch)) break;
  }
  unlink(race.own.c_str());
  std::printf("armed %d tries %ld\n", armed ? 1 : 0, race.tries);
  return 0;
}
