// What each byte of a text does on the console: the one table of the control
// codes, the tab stops and the width a row wraps at. The screen model and the
// two plain consoles (a terminal without escapes, redirected output) all read
// their bytes through it and differ only in what they can do with each.
#pragma once

#include <cstdint>
#include <cstring>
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

// Eight bytes at a time, for the test of a text for a control character: taking
// kFirstPrintable (32) from every byte of a word borrows into the top bit of a byte below 32,
// and such a byte has its top bit clear (the classic test for a byte less
// than n, exact for n up to 128). A borrow runs on towards the byte of the
// next higher value only: where the first byte of the text is the lowest of
// the word, the lowest mark is the first byte below 32.
namespace control_code_words {

static_assert(kFirstPrintable <= 128);

constexpr std::uint64_t kOnes = 0x0101010101010101;
constexpr std::uint64_t kTops = 0x8080808080808080;

// The top bit of each byte below 32 among the eight from `at`, and maybe of
// some after the first such one; 0 when there is none.
inline std::uint64_t marks(std::string_view bytes, std::size_t at) {
  std::uint64_t word = 0;
  std::memcpy(&word, bytes.data() + at, sizeof word);
  return (word - kFirstPrintable * kOnes) & ~word & kTops;
}

// Whether the first byte in memory is the lowest of a word (the compiler
// knows the answer and keeps one way only).
inline bool lowest_byte_first() {
  const std::uint16_t one = 1;
  unsigned char first = 0;
  std::memcpy(&first, &one, 1);
  return first == 1;
}

// The place of the first byte below 32 among the eight from `at`, whose
// marks are not 0.
inline std::size_t first_marked(std::string_view bytes, std::size_t at, std::uint64_t marks) {
  if (!lowest_byte_first()) {
    while (static_cast<unsigned char>(bytes[at]) >= kFirstPrintable) ++at;
    return at;
  }
  // The lowest mark alone, at bit 8k + 7 for the byte k; multiplied, it
  // brings byte 7 - k of the constant, which holds k, to the top.
  std::uint64_t lowest = marks & (~marks + 1);
  return at + static_cast<std::size_t>(((lowest >> 7) * 0x0001020304050607) >> 56);
}

}  // namespace control_code_words

// The number of bytes before the first one below 32, all of them when there
// is none: up to there a sink has nothing more to do than store the bytes
// and count a column for each.
inline std::size_t plain_length(std::string_view bytes) {
  using namespace control_code_words;
  std::size_t size = bytes.size();
  if (size < 8) {
    for (std::size_t at = 0; at < size; ++at)
      if (static_cast<unsigned char>(bytes[at]) < kFirstPrintable) return at;
    return size;
  }
  std::size_t at = 0;
  // Two words a turn: a line of the programs is some forty bytes.
  for (; at + 16 < size; at += 16) {
    if (marks(bytes, at) | marks(bytes, at + 8)) break;
  }
  for (; at + 8 < size; at += 8)
    if (std::uint64_t m = marks(bytes, at)) return first_marked(bytes, at, m);
  // The last eight, over some already seen and found plain.
  std::uint64_t m = marks(bytes, size - 8);
  return m != 0 ? first_marked(bytes, size - 8, m) : size;
}

// True when a byte of the text is a control character: only then has a
// sink more to do than store the bytes and count a column for each.
inline bool holds_control_character(std::string_view bytes) {
  using namespace control_code_words;
  std::size_t size = bytes.size();
  if (size < 8) return plain_length(bytes) != size;
  // Marks only where a byte below 32 is, or after one: none, none at all.
  // The first word, the second (or the last again when the text is shorter
  // than 16) and the last without a loop: a name of up to 24 bytes, as most
  // are, then costs no loop's tests.
  std::uint64_t m =
      marks(bytes, 0) | marks(bytes, size < 16 ? size - 8 : 8) | marks(bytes, size - 8);
  for (std::size_t at = 16; at + 8 < size; at += 8) m |= marks(bytes, at);
  return m != 0;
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
