// Stands in for the GetTickCount64 import of the 32-bit programs, which the
// compiler's thread library makes and Windows XP cannot satisfy: newer
// Windows versions get their own call, XP gets the 32-bit tick count (the
// programs never wait on a timer, so its wrap after 49 days costs nothing).
#include <windows.h>

namespace {

using TickCount64 = ULONGLONG(WINAPI*)();

ULONGLONG WINAPI tick_count_64() {
  static const TickCount64 system = reinterpret_cast<TickCount64>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("kernel32.dll"), "GetTickCount64")));
  if (system != nullptr) return system();
  return GetTickCount();
}

}  // namespace

// The import slot the library calls through, under the linker's own name for
// it; defined here, it keeps the kernel's entry out of the import table.
extern "C" {
TickCount64 bbs_tick_count_import __asm__("__imp__GetTickCount64@0") = tick_count_64;
}
