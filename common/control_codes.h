// What each byte of a text does on the console: the one table of the control
// codes, the tab stops and the width a row wraps at. The screen model and the
// two plain consoles (a terminal without escapes, redirected output) all read
// their bytes through it and differ only in what they can do with each.
#pragma once

#include <cstdint>
#include <string_view>

namespace bbs {

// The console's rows are this wide. A glyph written in the last column leaves
// the cursor past the row's end, and the next glyph starts the next row.
constexpr int kConsoleColumns = 80;
constexpr int kTabWidth = 8;

// The control codes that act on the console; every other byte shows its glyph.
constexpr std::uint8_t kBell = 7;
constexpr std::uint8_t kTab = 9;
constexpr std::uint8_t kLineFeed = 10;
constexpr std::uint8_t kHome = 11;
constexpr std::uint8_t kFormFeed = 12;
constexpr std::uint8_t kReturn = 13;
constexpr std::uint8_t kCursorRight = 28;
constexpr std::uint8_t kCursorLeft = 29;
constexpr std::uint8_t kCursorUp = 30;
constexpr std::uint8_t kCursorDown = 31;
// Cursor up as a text to write: a line that ends with it leaves the next line
// to cover it.
inline constexpr char kCursorUpText[] = {static_cast<char>(kCursorUp), '\0'};
// The end of a line in a DOS text: the redirected console's and the files'.
inline constexpr std::string_view kCrLf = "\r\n";

enum class ConsoleAction {
  kGlyph,  // shown at the cursor, which moves one column right
  kBell,   // sounds; the cursor stays
  kLineEnd,
  kTab,          // to the next tab stop
  kHome,         // row 1, column 1 of the window
  kClearWindow,  // as clearing the screen does
  kCursorRight,
  kCursorLeft,
  kCursorUp,  // on the window's first row it stays
  kCursorDown,
};

constexpr ConsoleAction console_action(std::uint8_t byte) {
  switch (byte) {
    case kBell:
      return ConsoleAction::kBell;
    case kTab:
      return ConsoleAction::kTab;
    case kLineFeed:
    case kReturn:
      return ConsoleAction::kLineEnd;
    case kHome:
      return ConsoleAction::kHome;
    case kFormFeed:
      return ConsoleAction::kClearWindow;
    case kCursorRight:
      return ConsoleAction::kCursorRight;
    case kCursorLeft:
      return ConsoleAction::kCursorLeft;
    case kCursorUp:
      return ConsoleAction::kCursorUp;
    case kCursorDown:
      return ConsoleAction::kCursorDown;
    default:
      return ConsoleAction::kGlyph;
  }
}

// Codes 10 and 13 inside a text end the line, as a line end does.
constexpr bool ends_line(std::uint8_t byte) {
  return console_action(byte) == ConsoleAction::kLineEnd;
}

// A byte below 32 counts no column where output is a stream of bytes
// (redirected output, a text file), even those that the screen shows as glyphs.
constexpr std::uint8_t kFirstPrintable = 32;
constexpr bool is_control_character(std::uint8_t byte) {
  return byte < kFirstPrintable;
}

// Whether a glyph at this column (0 to kConsoleColumns, the last standing
// past the row's end) goes to the start of the next row instead.
constexpr bool wrap_pending(int column) {
  return column >= kConsoleColumns;
}

// The tab stop after a column (0-based): the next multiple of kTabWidth.
constexpr int next_tab_stop(int column) {
  return (column / kTabWidth + 1) * kTabWidth;
}

}  // namespace bbs
