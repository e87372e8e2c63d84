// The DOS and BIOS services the programs use, each one interrupt call. A
// call that fails gives DOS's error code (2 file not found, 5 access denied,
// 32 sharing violation ...); 0 is success.
#pragma once

#include <cstdint>

namespace dos {

// The registers an interrupt takes and gives back, the carry flag that DOS
// sets on a failure and the zero flag (the BIOS's "no key waiting").
struct Registers {
  std::uint16_t ax = 0, bx = 0, cx = 0, dx = 0, si = 0, di = 0;
  bool carry = false;
  bool zero = false;
};

void call_dos(Registers& r);       // INT 21h
void call_video(Registers& r);     // INT 10h
void call_keyboard(Registers& r);  // INT 16h
// INT 2Fh 1680h: the rest of this time slice given back to a multitasker
// (Windows' DOS boxes, DOSBox); where none answers the call comes straight
// back, and the caller's loop is the busy wait it was.
void give_time_back();

using Handle = std::uint16_t;
constexpr Handle kStandardInput = 0, kStandardOutput = 1, kStandardError = 2;

// The access (bits 0-2) and sharing (bits 4-6) of INT 21h 3Dh.
enum OpenMode : std::uint8_t {
  kReadOnly = 0x00,
  kWriteOnly = 0x01,
  kReadWrite = 0x02,
  kCompatibility = 0x00,
  kDenyNone = 0x40,
};

std::uint16_t open(const char* name, std::uint8_t mode, Handle* handle);  // 3Dh
std::uint16_t create(const char* name, Handle* handle);                   // 3Ch, truncates
std::uint16_t create_new(const char* name, Handle* handle);  // 5Bh, refuses an existing file
std::uint16_t close(Handle handle);                          // 3Eh
// 3Fh or 40h by its number, for code that makes both through one call.
constexpr std::uint8_t kRead = 0x3F, kWrite = 0x40;
std::uint16_t read_or_write(std::uint8_t function, Handle handle, const void* data,
                            std::uint16_t count, std::uint16_t* moved);
std::uint16_t read(Handle handle, void* data, std::uint16_t count, std::uint16_t* got);  // 3Fh
// A count of 0 cuts the file at the current position.
std::uint16_t write(Handle handle, const void* data, std::uint16_t count,
                    std::uint16_t* put);  // 40h
std::uint16_t remove(const char* name);   // 41h
enum class SeekFrom : std::uint8_t { Start = 0, Current = 1, End = 2 };
std::uint16_t seek(Handle handle, std::int32_t offset, SeekFrom from,
                   std::uint32_t* position);                            // 42h
std::uint16_t attributes(const char* name, std::uint16_t* attributes);  // 4300h
constexpr std::uint16_t kDirectoryAttribute = 0x10;
std::uint16_t device_information(Handle handle, std::uint16_t* information);  // 4400h
constexpr std::uint16_t kIsDevice = 0x80;
std::uint16_t rename(const char* from, const char* to);  // 56h
// Locks (or, with unlock, frees) bytes of an open file: 5Ch.
std::uint16_t lock(Handle handle, std::uint32_t offset, std::uint32_t bytes, bool unlock);

// The first directory entry that matches the name (4Eh, through a disk
// transfer area of the caller's, set by 1Ah): 18, no more files, when none does.
struct FoundEntry {
  std::uint8_t attributes;
  std::uint32_t bytes;
  char name[13];
};
std::uint16_t find_first(const char* name, std::uint16_t attributes, FoundEntry* found);
std::uint8_t current_drive();  // 19h: 0 for A:
// 47h: the current directory of the drive (0 the current one, 1 A:), without
// the drive and the first backslash, into 64 bytes.
std::uint16_t current_directory(std::uint8_t drive, char* path);

struct Date {
  std::uint16_t year;
  std::uint8_t month, day;
};
struct Time {
  std::uint8_t hour, minute, second, hundredths;
};
Date date();  // 2Ah
Time time();  // 2Ch

[[noreturn]] void terminate(std::uint8_t status);  // 4Ch

}  // namespace dos
