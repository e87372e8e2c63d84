// hold_file PATH none|deny-none|deny-write|lock-record-N [SECONDS]: another
// program of the BBS that holds a file open, for the tests of share modes.
// It opens the file for reading and writing, sharing nothing, everything,
// or reading only (deny-write, as the host holds the user file while it
// updates a record); lock-record-N shares everything and locks user record
// N of 880 bytes. It prints "held" and keeps the file until PATH.release
// exists, or for SECONDS when given (at most a minute); status 1 when it
// cannot open or lock.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

int main(int argc, char** argv) {
  if (argc != 3 && argc != 4) {
    std::fprintf(stderr,
                 "usage: hold_file PATH none|deny-none|deny-write|lock-record-N [SECONDS]\n");
    return 2;
  }
  DWORD share = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
  if (std::strcmp(argv[2], "none") == 0) share = 0;
  if (std::strcmp(argv[2], "deny-write") == 0) share = FILE_SHARE_READ;
  HANDLE file = CreateFileA(argv[1], GENERIC_READ | GENERIC_WRITE, share, nullptr, OPEN_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    std::printf("cannot open: error %lu\n", GetLastError());
    return 1;
  }
  if (std::strncmp(argv[2], "lock-record-", 12) == 0) {
    OVERLAPPED at{};
    at.Offset = 880 * static_cast<DWORD>(std::atoi(argv[2] + 12));
    if (!LockFileEx(file, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 880, 0, &at)) {
      std::printf("cannot lock: error %lu\n", GetLastError());
      return 1;
    }
  }
  std::printf("held\n");
  std::fflush(stdout);
  int tenths = argc == 4 ? std::atoi(argv[3]) * 10 : 600;
  std::string release = std::string(argv[1]) + ".release";
  for (int waited = 0; waited < tenths && waited < 600; ++waited) {
    if (GetFileAttributesA(release.c_str()) != INVALID_FILE_ATTRIBUTES) break;
    Sleep(100);
  }
  CloseHandle(file);
  return 0;
}
