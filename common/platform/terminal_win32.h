// The console's ending events as the terminal of a Windows run meets them:
// what redirected output has gathered is written out before the system ends
// the run, as an ending signal writes it out on POSIX.
#pragma once

#include <windows.h>

namespace bbs {

// The console control handler of a run whose standard output is not a
// console; the system calls it on a thread of its own. For Ctrl-C,
// Ctrl-Break and the closing of the console window it writes out what has
// gathered; it always returns FALSE, so the system's own handling still ends
// the run.
BOOL WINAPI write_gathered_on_ending(DWORD event);

}  // namespace bbs
