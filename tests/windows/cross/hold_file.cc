// hold_file PATH none|deny-none|lock-record-N: another program of the BBS
// that holds a file open, for the tests of share modes. It opens the file for
// reading and writing, sharing nothing or everything (lock-record-N: sharing
// everything, with a byte-range lock on user record N of 880 bytes),
// prints "held" and keeps it open until PATH.release exists (at most a
// minute); status 1 when it cannot open or lock.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: hold_file PATH none|deny-none|lock-record-N\n");
    return 2;
  }
  DWORD share = std::strcmp(argv[2], "none") == 0
                    ? 0
                    : FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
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
  std::string release = std::string(argv[1]) + ".release";
  for (int waited = 0; waited < 600; ++waited) {
    if (GetFileAttributesA(release.c_str()) != INVALID_FILE_ATTRIBUTES) break;
    Sleep(100);
  }
  CloseHandle(file);
  return 0;
}
