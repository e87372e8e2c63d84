// The console of a Windows run, as the host platform holds it, and its ending
// events: what redirected output has gathered is written out before the
// system ends the run, as an ending signal writes it out on POSIX.
#pragma once

#include <windows.h>

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "console_sight_win32.h"
#include "platform.h"

namespace bbs {

class WindowsConsoleDevice;

class WindowsTerminal : public Terminal {
 public:
  // `look` tells what the system says of the console (a test's stand-in).
  explicit WindowsTerminal(ConsoleSight (*look)() = console_sight);
  ~WindowsTerminal() override;
  bool output_is_terminal() override;
  bool input_is_terminal() override;
  // The glyphs reach the console as UTF-16, whatever its code page.
  bool utf8() override { return true; }
  TerminalSize size() override;
  std::optional<CursorPosition> cursor_position() override;
  void write(std::string_view bytes) override;
  void flush() override;
  void write_out_on_ending();
  bool plain_line(StandardStream stream, std::string_view text) override;
  bool seen_by_a_person() override;
  void wait_for_key() override;
  ConsoleDevice* console_device() override;

 private:
  static constexpr DWORD kPauseMs = 100;
  static constexpr std::size_t kGatherCapacity = 64 * 1024;
  CRITICAL_SECTION lock_;
  std::string gathered_;
  bool ended_ = false;
  HANDLE out_;
  HANDLE in_;
  HANDLE error_;
  bool output_console_;
  bool input_console_;
  ConsoleSight (*look_)();
  std::unique_ptr<WindowsConsoleDevice> device_;
};

// The console control handler of a run whose standard output is not a
// console; the system calls it on a thread of its own. For Ctrl-C,
// Ctrl-Break and the closing of the console window it writes out what has
// gathered; it always returns FALSE, so the system's own handling still ends
// the run.
BOOL WINAPI write_gathered_on_ending(DWORD event);

}  // namespace bbs
