// The system log on a POSIX machine: syslog(3) for the stop lines, and the
// test whether standard error is the journal's stream (systemd says so in
// JOURNAL_STREAM, "device:inode" of the stream it gave the service).
#include <sys/stat.h>
#include <syslog.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "terminal_posix.h"

namespace bbs {

bool PosixTerminal::error_is_journal() {
  const char* stream = std::getenv("JOURNAL_STREAM");
  if (!stream || !*stream) return false;
  struct stat info {};
  if (fstat(2, &info) != 0) return false;
  unsigned long long device = 0;
  unsigned long long inode = 0;
  char rest = 0;
  if (std::sscanf(stream, "%llu:%llu%c", &device, &inode, &rest) != 2) return false;
  return device == static_cast<unsigned long long>(info.st_dev) &&
         inode == static_cast<unsigned long long>(info.st_ino);
}

void PosixTerminal::system_log(std::string_view program_name, std::string_view line) {
  std::string name(program_name);
  std::string text(line);
  openlog(name.c_str(), LOG_PID, LOG_USER);
  syslog(LOG_ERR, "%s", text.c_str());
  closelog();
}

}  // namespace bbs
