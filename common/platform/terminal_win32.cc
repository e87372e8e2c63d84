// The console of a Windows machine: the screen drawn cell by cell through
// the console's own calls, plain lines and redirected output gathered into
// large writes, written out when a console event ends the run.
#include "terminal_win32.h"

#include <algorithm>
#include <atomic>
#include <string>

#include "win32_calls.h"

namespace bbs {

// The console's window as a device; rows and columns count from the
// window's top left corner as it stood when the run began.
class WindowsConsoleDevice : public ConsoleDevice {
 public:
  WindowsConsoleDevice(HANDLE out, SMALL_RECT window) : out_(out), window_(window) {}

  void put_glyphs(int row, int column, std::u16string_view glyphs,
                  std::uint16_t attribute) override {
    COORD at = place(row, column);
    DWORD done = 0;
    std::wstring wide(glyphs.begin(), glyphs.end());
    WriteConsoleOutputCharacterW(out_, wide.data(), static_cast<DWORD>(wide.size()), at, &done);
    FillConsoleOutputAttribute(out_, attribute, static_cast<DWORD>(wide.size()), at, &done);
  }

  void blank(int row, int column, int count, std::uint16_t attribute) override {
    if (count <= 0) return;
    COORD at = place(row, column);
    DWORD done = 0;
    FillConsoleOutputCharacterW(out_, L' ', static_cast<DWORD>(count), at, &done);
    FillConsoleOutputAttribute(out_, attribute, static_cast<DWORD>(count), at, &done);
  }

  void scroll_up(int top, int bottom, std::uint16_t attribute) override {
    SMALL_RECT region{window_.Left, static_cast<SHORT>(window_.Top + top), window_.Right,
                      static_cast<SHORT>(window_.Top + bottom)};
    SMALL_RECT moved = region;
    moved.Top = static_cast<SHORT>(moved.Top + 1);
    CHAR_INFO fill{};
    fill.Char.UnicodeChar = L' ';
    fill.Attributes = attribute;
    ScrollConsoleScreenBufferW(out_, &moved, &region, place(top, 0), &fill);
  }

  void bell() override {
    DWORD done = 0;
    WriteConsoleW(out_, L"\a", 1, &done, nullptr);
  }

  void settle(int row, int column, std::uint16_t attribute) override {
    SetConsoleCursorPosition(out_, place(row, column));
    SetConsoleTextAttribute(out_, attribute);
  }

 private:
  COORD place(int row, int column) const {
    return COORD{static_cast<SHORT>(window_.Left + column), static_cast<SHORT>(window_.Top + row)};
  }

  HANDLE out_;
  SMALL_RECT window_;
};

namespace {

bool is_console(HANDLE handle) {
  DWORD mode = 0;
  return handle != INVALID_HANDLE_VALUE && handle != nullptr && GetConsoleMode(handle, &mode);
}

// Keys that make no key press of their own.
bool shift_key(WORD key) {
  return key == VK_SHIFT || key == VK_CONTROL || key == VK_MENU || key == VK_CAPITAL ||
         key == VK_NUMLOCK || key == VK_SCROLL || key == VK_LWIN || key == VK_RWIN;
}

// False when the stream refused the bytes; console output does not fail the run.
bool write_all(HANDLE handle, std::string_view bytes) {
  while (!bytes.empty()) {
    DWORD n = 0;
    DWORD ask = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), kLargestTransfer));
    if (!WriteFile(handle, bytes.data(), ask, &n, nullptr) || n == 0) return false;
    bytes.remove_prefix(n);
  }
  return true;
}

// The terminal whose gathered output the console control handler writes out.
std::atomic<WindowsTerminal*> ending_terminal{nullptr};

// The gathered bytes are shared with the console control handler's thread.
class GatheredHeld {
 public:
  explicit GatheredHeld(CRITICAL_SECTION* lock) : lock_(lock) { EnterCriticalSection(lock_); }
  ~GatheredHeld() { LeaveCriticalSection(lock_); }
  GatheredHeld(const GatheredHeld&) = delete;
  GatheredHeld& operator=(const GatheredHeld&) = delete;

 private:
  CRITICAL_SECTION* lock_;
};

}  // namespace

// Whether each stream is a console is asked once: the answer holds for the
// run, and asking it on every write cost more than the write (a system call
// each, a round trip to the server under Wine).
WindowsTerminal::WindowsTerminal(ConsoleSight (*look)())
    : out_(GetStdHandle(STD_OUTPUT_HANDLE)),
      in_(GetStdHandle(STD_INPUT_HANDLE)),
      error_(GetStdHandle(STD_ERROR_HANDLE)),
      output_console_(is_console(out_)),
      input_console_(is_console(in_)),
      look_(look) {
  InitializeCriticalSection(&lock_);
  if (!output_console_) {
    ending_terminal = this;
    SetConsoleCtrlHandler(write_gathered_on_ending, TRUE);
  }
}

WindowsTerminal::~WindowsTerminal() {
  if (ending_terminal == this) {
    SetConsoleCtrlHandler(write_gathered_on_ending, FALSE);
    ending_terminal = nullptr;
  }
  flush();
  DeleteCriticalSection(&lock_);
}

bool WindowsTerminal::output_is_terminal() {
  return output_console_;
}

bool WindowsTerminal::input_is_terminal() {
  return input_console_;
}

TerminalSize WindowsTerminal::size() {
  TerminalSize result;
  CONSOLE_SCREEN_BUFFER_INFO info;
  if (GetConsoleScreenBufferInfo(out_, &info)) {
    result.rows = info.srWindow.Bottom - info.srWindow.Top + 1;
    result.columns = info.srWindow.Right - info.srWindow.Left + 1;
  }
  return result;
}

std::optional<CursorPosition> WindowsTerminal::cursor_position() {
  CONSOLE_SCREEN_BUFFER_INFO info;
  if (!GetConsoleScreenBufferInfo(out_, &info)) return std::nullopt;
  CursorPosition at;
  at.row = info.dwCursorPosition.Y - info.srWindow.Top + 1;
  at.column = info.dwCursorPosition.X - info.srWindow.Left + 1;
  if (at.row < 1 || at.column < 1) return std::nullopt;
  return at;
}

// Redirected output gathers into writes of up to 64 KiB; on a console
// (plain lines only: the screen is drawn through the console device) each
// goes at once.
void WindowsTerminal::write(std::string_view bytes) {
  if (output_console_) {
    write_all(out_, bytes);
    return;
  }
  GatheredHeld held(&lock_);
  if (gathered_.size() + bytes.size() > kGatherCapacity) flush();
  if (ended_ || bytes.size() >= kGatherCapacity) {
    write_all(out_, bytes);
    return;
  }
  gathered_ += bytes;
}

void WindowsTerminal::flush() {
  GatheredHeld held(&lock_);
  write_all(out_, gathered_);
  gathered_.clear();
}

// What is written after the ending event goes out at once: the system may
// end the run at any moment now.
void WindowsTerminal::write_out_on_ending() {
  GatheredHeld held(&lock_);
  flush();
  ended_ = true;
}

bool WindowsTerminal::plain_line(StandardStream stream, std::string_view text) {
  std::string line = std::string(text) + "\r\n";
  // After what the console has gathered, wherever the two streams go.
  flush();
  HANDLE to = stream == StandardStream::Output ? out_ : error_;
  return write_all(to, line);
}

bool WindowsTerminal::seen_by_a_person() {
  return a_person_sees(look_());
}

void WindowsTerminal::wait_for_key() {
  flush();
  Sleep(kPauseMs);
  FlushConsoleInputBuffer(in_);
  INPUT_RECORD record;
  DWORD n = 0;
  while (ReadConsoleInputW(in_, &record, 1, &n) && n == 1) {
    if (record.EventType != KEY_EVENT) continue;
    const KEY_EVENT_RECORD& key = record.Event.KeyEvent;
    if (key.bKeyDown && !shift_key(key.wVirtualKeyCode)) return;
  }
}

// The console's window as it stood when the screen was placed on it: rows
// count from its top then.
ConsoleDevice* WindowsTerminal::console_device() {
  if (!output_console_) return nullptr;
  if (!device_) {
    CONSOLE_SCREEN_BUFFER_INFO info{};
    GetConsoleScreenBufferInfo(out_, &info);
    device_ = std::make_unique<WindowsConsoleDevice>(out_, info.srWindow);
  }
  return device_.get();
}

BOOL WINAPI write_gathered_on_ending(DWORD event) {
  if (event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT || event == CTRL_CLOSE_EVENT) {
    if (WindowsTerminal* terminal = ending_terminal) terminal->write_out_on_ending();
  }
  return FALSE;
}

}  // namespace bbs
