// The system's account of the run's console window and window station.
#include "console_sight_win32.h"

#include <windows.h>

namespace bbs {

ConsoleSight console_sight() {
  ConsoleSight sight;
  HWND window = GetConsoleWindow();
  sight.window_visible = window != nullptr && IsWindowVisible(window);
  USEROBJECTFLAGS flags{};
  DWORD needed = 0;
  HWINSTA station = GetProcessWindowStation();
  sight.interactive_station =
      station != nullptr &&
      GetUserObjectInformationW(station, UOI_FLAGS, &flags, sizeof flags, &needed) &&
      (flags.dwFlags & WSF_VISIBLE) != 0;
  return sight;
}

}  // namespace bbs
