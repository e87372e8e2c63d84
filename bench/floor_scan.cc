// The floor of a scan of the user file: only the reads that the scan needs,
// the length byte and the characters of the name and of the status field of
// every record, each field in two reads, and nothing else. Its one output is
// the number of morning requests, written once at the end.
// Usage: floor_scan USER_FILE RECORD_LENGTH STATUS_FIELD (260 or 377)
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

constexpr unsigned long long kNameField = 5;

// The characters of the field whose length byte is at 1-based `position`.
std::size_t read_field(int fd, unsigned long long position, char* text) {
  unsigned char length = 0;
  if (pread(fd, &length, 1, static_cast<off_t>(position - 1)) != 1 || length == 0) return 0;
  ssize_t got = pread(fd, text, length, static_cast<off_t>(position));
  if (got < length) std::memset(text + (got < 0 ? 0 : got), 0, length - (got < 0 ? 0 : got));
  return length;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fputs("usage: floor_scan USER_FILE RECORD_LENGTH STATUS_FIELD\n", stderr);
    return 2;
  }
  int fd = open(argv[1], O_RDONLY);
  struct stat info;
  if (fd < 0 || fstat(fd, &info) != 0) {
    std::perror(argv[1]);
    return 1;
  }
  unsigned long long record_length = std::strtoull(argv[2], nullptr, 10);
  unsigned long long status_field = std::strtoull(argv[3], nullptr, 10);
  unsigned long long users = static_cast<unsigned long long>(info.st_size) / record_length;

  unsigned long long requests = 0;
  char name[256];
  char status[256];
  for (unsigned long long record = 1; record <= users; ++record) {
    unsigned long long start = record * record_length;
    read_field(fd, start + kNameField, name);
    std::size_t length = read_field(fd, start + status_field, status);
    if (length == 2 && status[0] == 'A' && status[1] == 'M') ++requests;
  }
  std::printf("%llu\n", requests);
  return 0;
}
