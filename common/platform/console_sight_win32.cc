// The system's account of the run's console window and window station.
// user32, which has the calls of windows and window stations, is loaded
// only here: few runs come to a key wait, and every run would pay for its
// loading at its start (under Wine, a display and its fonts looked for).
#include "console_sight_win32.h"

#include <windows.h>

namespace bbs {

namespace {

using IsWindowVisibleCall = BOOL(WINAPI*)(HWND);
using GetProcessWindowStationCall = HWINSTA(WINAPI*)();
using GetUserObjectInformationWCall = BOOL(WINAPI*)(HANDLE, int, PVOID, DWORD, LPDWORD);

// GetProcAddress's address as the call it is (through the one function
// type that casts to any other without a warning).
template <typename Call>
Call call_in(HMODULE module, const char* name) {
  return reinterpret_cast<Call>(reinterpret_cast<void (*)()>(GetProcAddress(module, name)));
}

}  // namespace

// Without user32 (a system with no desktop at all) nobody sees anything.
ConsoleSight console_sight() {
  ConsoleSight sight;
  HMODULE user = LoadLibraryA("user32.dll");
  if (user == nullptr) return sight;
  auto is_window_visible = call_in<IsWindowVisibleCall>(user, "IsWindowVisible");
  auto window_station = call_in<GetProcessWindowStationCall>(user, "GetProcessWindowStation");
  auto object_information =
      call_in<GetUserObjectInformationWCall>(user, "GetUserObjectInformationW");
  HWND window = GetConsoleWindow();
  sight.window_visible = window != nullptr && is_window_visible && is_window_visible(window);
  HWINSTA station = window_station ? window_station() : nullptr;
  USEROBJECTFLAGS flags{};
  DWORD needed = 0;
  sight.interactive_station =
      station != nullptr && object_information &&
      object_information(station, UOI_FLAGS, &flags, sizeof flags, &needed) &&
      (flags.dwFlags & WSF_VISIBLE) != 0;
  FreeLibrary(user);
  return sight;
}

}  // namespace bbs
