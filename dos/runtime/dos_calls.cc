// The interrupt calls of dos_calls.h.
#include "dos_calls.h"

namespace dos {

namespace {

// One copy of the registers' way in and out for the three vectors; the
// vector is compared in memory, since every general register is taken.
void interrupt(Registers& r, std::uint8_t vector) {
  std::uint16_t ax = r.ax, bx = r.bx, cx = r.cx, dx = r.dx, si = r.si, di = r.di;
  // The flags go through memory too.
  std::uint16_t flags;
  asm volatile(
      "cmpb $0x21, %[vector]\n\t"
      "jne 1f\n\t"
      "int $0x21\n\t"
      "jmp 3f\n"
      "1:\n\t"
      "cmpb $0x10, %[vector]\n\t"
      "jne 2f\n\t"
      "int $0x10\n\t"
      "jmp 3f\n"
      "2:\n\t"
      "int $0x16\n"
      "3:\n\t"
      "pushfw\n\t"
      "popw %[flags]"
      : "+a"(ax), "+b"(bx), "+c"(cx), "+d"(dx), "+S"(si), "+D"(di), [flags] "=m"(flags)
      : [vector] "m"(vector)
      : "memory", "cc");
  r = {ax, bx, cx, dx, si, di, (flags & 0x01) != 0, (flags & 0x40) != 0};
}

std::uint16_t offset_of(const void* p) {
  return static_cast<std::uint16_t>(reinterpret_cast<std::uintptr_t>(p));
}

// A call failed by the start-up's critical-error answer (start.S) says only
// "fail on INT 24h" (53h); DOS's extended error (59h) names the cause, such
// as SHARE's lock violation, which the programs wait out. 59h may leave DS,
// ES and BP changed: all three are put back.
constexpr std::uint16_t kFailedOnCriticalError = 0x53;

std::uint16_t extended_error() {
  std::uint16_t ax = 0x5900, bx = 0;
  asm volatile(
      "pushw %%ds\n\t"
      "pushw %%es\n\t"
      "pushw %%bp\n\t"
      "int $0x21\n\t"
      "popw %%bp\n\t"
      "popw %%es\n\t"
      "popw %%ds"
      : "+a"(ax), "+b"(bx)
      :
      : "cx", "dx", "si", "di", "memory", "cc");
  return ax;
}

// The call's error code, or 0 with AX handed back through `result`.
std::uint16_t outcome(Registers& r, std::uint16_t* result = nullptr) {
  call_dos(r);
  if (r.carry) return r.ax == kFailedOnCriticalError ? extended_error() : r.ax;
  if (result) *result = r.ax;
  return 0;
}

}  // namespace

void call_dos(Registers& r) {
  interrupt(r, 0x21);
}
void call_video(Registers& r) {
  interrupt(r, 0x10);
}
void call_keyboard(Registers& r) {
  interrupt(r, 0x16);
}

void give_time_back() {
  std::uint16_t ax = 0x1680;
  asm volatile("int $0x2f" : "+a"(ax) : : "memory", "cc");
}

std::uint16_t open(const char* name, std::uint8_t mode, Handle* handle) {
  Registers r;
  r.ax = static_cast<std::uint16_t>(0x3D00 | mode);
  r.dx = offset_of(name);
  return outcome(r, handle);
}

std::uint16_t create(const char* name, Handle* handle) {
  Registers r;
  r.ax = 0x3C00;
  r.dx = offset_of(name);
  return outcome(r, handle);
}

std::uint16_t create_new(const char* name, Handle* handle) {
  Registers r;
  r.ax = 0x5B00;
  r.dx = offset_of(name);
  return outcome(r, handle);
}

std::uint16_t close(Handle handle) {
  Registers r;
  r.ax = 0x3E00;
  r.bx = handle;
  return outcome(r);
}

std::uint16_t read_or_write(std::uint8_t function, Handle handle, const void* data,
                            std::uint16_t count, std::uint16_t* moved) {
  Registers r;
  r.ax = static_cast<std::uint16_t>(function << 8);
  r.bx = handle;
  r.cx = count;
  r.dx = offset_of(data);
  return outcome(r, moved);
}

std::uint16_t read(Handle handle, void* data, std::uint16_t count, std::uint16_t* got) {
  return read_or_write(kRead, handle, data, count, got);
}

std::uint16_t write(Handle handle, const void* data, std::uint16_t count, std::uint16_t* put) {
  return read_or_write(kWrite, handle, data, count, put);
}

std::uint16_t remove(const char* name) {
  Registers r;
  r.ax = 0x4100;
  r.dx = offset_of(name);
  return outcome(r);
}

std::uint16_t seek(Handle handle, std::int32_t offset, SeekFrom from, std::uint32_t* position) {
  Registers r;
  r.ax = static_cast<std::uint16_t>(0x4200 | static_cast<std::uint8_t>(from));
  r.bx = handle;
  r.cx = static_cast<std::uint16_t>(static_cast<std::uint32_t>(offset) >> 16);
  r.dx = static_cast<std::uint16_t>(offset);
  std::uint16_t error = outcome(r);
  if (!error && position) *position = (std::uint32_t{r.dx} << 16) | r.ax;
  return error;
}

std::uint16_t attributes(const char* name, std::uint16_t* attributes) {
  Registers r;
  r.ax = 0x4300;
  r.dx = offset_of(name);
  std::uint16_t error = outcome(r);
  if (!error) *attributes = r.cx;
  return error;
}

std::uint16_t device_information(Handle handle, std::uint16_t* information) {
  Registers r;
  r.ax = 0x4400;
  r.bx = handle;
  std::uint16_t error = outcome(r);
  if (!error) *information = r.dx;
  return error;
}

std::uint16_t rename(const char* from, const char* to) {
  Registers r;
  r.ax = 0x5600;
  r.dx = offset_of(from);
  r.di = offset_of(to);  // ES:DI; ES is the data segment
  return outcome(r);
}

std::uint16_t lock(Handle handle, std::uint32_t offset, std::uint32_t bytes, bool unlock) {
  Registers r;
  r.ax = unlock ? 0x5C01 : 0x5C00;
  r.bx = handle;
  r.cx = static_cast<std::uint16_t>(offset >> 16);
  r.dx = static_cast<std::uint16_t>(offset);
  r.si = static_cast<std::uint16_t>(bytes >> 16);
  r.di = static_cast<std::uint16_t>(bytes);
  return outcome(r);
}

std::uint16_t find_first(const char* name, std::uint16_t attributes, FoundEntry* found) {
  // The disk transfer area: 21 bytes of DOS's own, then the entry's.
  struct {
    std::uint8_t reserved[21];
    std::uint8_t attributes;
    std::uint16_t time, date;
    std::uint32_t bytes;
    char name[13];
  } __attribute__((packed)) area;
  Registers r;
  r.ax = 0x1A00;
  r.dx = offset_of(&area);
  call_dos(r);
  r = Registers{};
  r.ax = 0x4E00;
  r.cx = attributes;
  r.dx = offset_of(name);
  std::uint16_t error = outcome(r);
  if (error) return error;
  found->attributes = area.attributes;
  found->bytes = area.bytes;
  for (int i = 0; i < 13; ++i) found->name[i] = area.name[i];
  found->name[12] = 0;
  return 0;
}

std::uint8_t current_drive() {
  Registers r;
  r.ax = 0x1900;
  call_dos(r);
  return static_cast<std::uint8_t>(r.ax);
}

std::uint16_t current_directory(std::uint8_t drive, char* path) {
  Registers r;
  r.ax = 0x4700;
  r.dx = drive;
  r.si = offset_of(path);
  return outcome(r);
}

Date date() {
  Registers r;
  r.ax = 0x2A00;
  call_dos(r);
  return {r.cx, static_cast<std::uint8_t>(r.dx >> 8), static_cast<std::uint8_t>(r.dx)};
}

Time time() {
  Registers r;
  r.ax = 0x2C00;
  call_dos(r);
  return {static_cast<std::uint8_t>(r.cx >> 8), static_cast<std::uint8_t>(r.cx),
          static_cast<std::uint8_t>(r.dx >> 8), static_cast<std::uint8_t>(r.dx)};
}

void terminate(std::uint8_t status) {
  Registers r;
  r.ax = static_cast<std::uint16_t>(0x4C00 | status);
  call_dos(r);
  __builtin_unreachable();
}

}  // namespace dos
