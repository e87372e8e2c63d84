// Whether a person can see the console a Windows run is on, and so press
// the key a fatal report waits for: a run that the Task Scheduler or a
// service started has a console nobody sees, and would wait for ever.
#pragma once

namespace bbs {

// What the system tells of the run's console and where the run stands.
struct ConsoleSight {
  bool window_visible = false;  // the console has a window, shown on a desktop
  // The run's window station is the one a logged-on user works at
  // (WinSta0); a service's, and a scheduled task's that runs whether the
  // user is logged on or not, is not.
  bool interactive_station = false;
};

// A console in a terminal (Windows Terminal, Wine on a Unix terminal) has a
// window that is never shown, so a shown window is not the only sign: the
// interactive window station is the other.
inline bool a_person_sees(const ConsoleSight& sight) {
  return sight.window_visible || sight.interactive_station;
}

// Asks the system.
ConsoleSight console_sight();

}  // namespace bbs
