// CALLS.EXE: the INT 21h calls of the runtime, on files in the current
// directory of drive C:. The test mounts a folder holding SUBDIR\ and runs
// the program with its output redirected to a file, under a clock fixed at
// 2026-03-02 09:30.
#include "check.h"

namespace {

// Drives the runtime's DOS calls in four groups, each result checked against the DOS error code or
// value expected. The groups share their state through the current directory, so their order
// matters: the first leaves CALLS.DAT closed at 5 bytes, and the second needs it there, then
// renames and removes it. The last two do not use that file.
constexpr const char* kFile = "CALLS.DAT";

void file_round_trip() {
  dos::Handle h;
  dos_test::check(dos::create(kFile, &h) == 0, "create");
  std::uint16_t put = 0, got = 0;
  dos_test::check(dos::write(h, "AM PM NO", 8, &put) == 0 && put == 8, "write");
  std::uint32_t at = 0;
  dos_test::check(dos::seek(h, 3, dos::SeekFrom::Start, &at) == 0 && at == 3, "seek");
  char two[2];
  dos_test::check(dos::read(h, two, 2, &got) == 0 && got == 2 && two[0] == 'P' && two[1] == 'M',
                  "read");
  dos_test::check(dos::seek(h, 0, dos::SeekFrom::End, &at) == 0 && at == 8, "seek to the end");
  dos::seek(h, 5, dos::SeekFrom::Start, &at);
  // In DOS a write of no bytes sets the file's end at the current position: from 5, the 8 bytes
  // become 5, which the seek to the end then reports.
  dos_test::check(
      dos::write(h, "", 0, &put) == 0 && dos::seek(h, 0, dos::SeekFrom::End, &at) == 0 && at == 5,
      "a write of nothing cuts the file");
  // Without SHARE loaded (DOSBox's own DOS has none), DOS has no locks:
  // error 1, invalid function.
  std::uint16_t locked = dos::lock(h, 0, 2, false);
  // The unlock is tried only when the lock was granted; any code but 0 or 1 fails the check.
  dos_test::check((locked == 0 && dos::lock(h, 0, 2, true) == 0) || locked == 1,
                  "lock and unlock, or no locks without SHARE");
  dos_test::check(dos::close(h) == 0, "close");
  // Closing the same handle twice is meant: the second close must give 6, invalid handle.
  dos_test::check(dos::close(h) == 6, "a closed handle is invalid");
}

void names() {
  dos::Handle h;
  // 80 is DOS's "file exists", so this needs the file that the round trip left.
  dos_test::check(dos::create_new(kFile, &h) == 80, "create new refuses an existing file");
  dos_test::check(dos::open("calls.dat", dos::kReadOnly | dos::kDenyNone, &h) == 0,
                  "open in another case");
  std::uint16_t got = 0;
  char bytes[8];
  // Asking for 8 of the 5 bytes left is no error; the short count alone tells the end.
  dos_test::check(dos::read(h, bytes, 8, &got) == 0 && got == 5, "read to the end");
  dos::close(h);
  dos_test::check(dos::rename(kFile, "MOVED.DAT") == 0, "rename");
  dos_test::check(dos::open(kFile, dos::kReadOnly, &h) == 2, "the old name is gone");
  dos_test::check(dos::remove("MOVED.DAT") == 0, "remove");
  dos_test::check(dos::remove("MOVED.DAT") == 2, "remove of a missing file");
  // 3 is path not found, kept apart from 2, file not found, which a missing last name gives.
  dos_test::check(dos::open("NOWHERE\\X.DAT", dos::kReadOnly, &h) == 3, "a missing directory");
  std::uint16_t attributes = 0;
  dos_test::check(
      dos::attributes("SUBDIR", &attributes) == 0 && (attributes & dos::kDirectoryAttribute),
      "a directory's attributes");
}

// What the file system's probe and its absolute paths stand on.
void entries_and_places() {
  dos::Handle h;
  std::uint16_t put = 0;
  dos::create("FOUND.DAT", &h);
  dos::write(h, "twelve bytes", 12, &put);
  dos::close(h);
  dos::FoundEntry found{};
  // 0x16 adds hidden (2), system (4) and directory (0x10) entries to the plain files found.
  // Comparing 10 bytes takes in the name's closing zero.
  dos_test::check(dos::find_first("found.dat", 0x16, &found) == 0 && found.bytes == 12 &&
                      std::memcmp(found.name, "FOUND.DAT", 10) == 0 &&
                      !(found.attributes & dos::kDirectoryAttribute),
                  "find first: a file, its size and its name");
  dos_test::check(
      dos::find_first("SUBDIR", 0x16, &found) == 0 && (found.attributes & dos::kDirectoryAttribute),
      "find first: a directory");
  // Either code passes: 18, no more files, or 2, file not found.
  dos_test::check(dos::find_first("NONE.DAT", 0x16, &found) == 18 ||
                      dos::find_first("NONE.DAT", 0x16, &found) == 2,
                  "find first: nothing there");
  dos::remove("FOUND.DAT");
  dos_test::check(dos::current_drive() == 2, "the current drive is C:");
  // Filled beforehand, so that an empty answer must have been written by the call.
  char directory[68] = "not asked";
  dos_test::check(dos::current_directory(0, directory) == 0 && directory[0] == 0,
                  "the current directory is the root");
}

void devices_and_clock() {
  std::uint16_t information = 0;
  dos_test::check(dos::device_information(dos::kStandardOutput, &information) == 0 &&
                      !(information & dos::kIsDevice),
                  "redirected output is a file");
  dos_test::check(dos::device_information(dos::kStandardError, &information) == 0 &&
                      (information & dos::kIsDevice),
                  "standard error is the console");
  dos::Date d = dos::date();
  dos_test::check(d.year == 2026 && d.month == 3 && d.day == 2, "date");
  dos::Time t = dos::time();
  // The minute may have moved on by one since the start.
  dos_test::check(t.hour == 9 && t.minute >= 30 && t.minute <= 31 && t.hundredths < 100, "time");
}

}  // namespace

int main(int, char**) {
  file_round_trip();
  names();
  entries_and_places();
  devices_and_clock();
  return dos_test::summary();
}
