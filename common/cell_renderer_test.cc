// The Windows console as the programs draw it: the cell renderer, driving a
// grid of cells, must leave what the screen model holds.
#include "cell_renderer.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "console.h"
#include "cp437.h"
#include "screen.h"
#include "text_output.h"

namespace bbs {
namespace {

constexpr std::uint16_t kForeign = 0x1f;  // what stood on the console before

// A 25 x 80 console window kept as cells.
class GridDevice : public ConsoleDevice {
 public:
  struct Cell {
    char16_t glyph = u'Z';
    std::uint16_t attribute = kForeign;
  };

  void put_glyphs(int row, int column, std::u16string_view glyphs,
                  std::uint16_t attribute) override {
    for (char16_t g : glyphs) {
      ASSERT_LT(column, Screen::kColumns) << "a run went past the row's end";
      cells[row][column++] = {g, attribute};
    }
  }
  void blank(int row, int column, int count, std::uint16_t attribute) override {
    for (int c = column; c < column + count && c < Screen::kColumns; ++c)
      cells[row][c] = {u' ', attribute};
  }
  void scroll_up(int top, int bottom, std::uint16_t attribute) override {
    for (int r = top; r < bottom; ++r) cells[r] = cells[r + 1];
    blank(bottom, 0, Screen::kColumns, attribute);
  }
  void bell() override { ++bells; }
  void settle(int row, int column, std::uint16_t attribute) override {
    cursor_row = row;
    cursor_column = column;
    attribute_now = attribute;
  }

  std::array<std::array<Cell, Screen::kColumns>, Screen::kRows> cells{};
  int bells = 0;
  int cursor_row = -1;
  int cursor_column = -1;
  std::uint16_t attribute_now = 0;
};

// A console as the Windows platform gives it, its device a grid. Nothing may
// reach it as bytes.
class GridTerminal : public Terminal {
 public:
  explicit GridTerminal(CursorPosition start, TerminalSize size = {})
      : start_(start), size_(size) {}
  bool output_is_terminal() override { return true; }
  bool input_is_terminal() override { return true; }
  bool utf8() override { return true; }
  TerminalSize size() override { return size_; }
  std::optional<CursorPosition> cursor_position() override { return start_; }
  void write(std::string_view bytes) override { written += bytes; }
  void wait_for_key() override {}
  ConsoleDevice* console_device() override { return &grid; }

  GridDevice grid;
  std::string written;

 private:
  CursorPosition start_;
  TerminalSize size_;
};

std::uint16_t attribute_of(const bbs::Cell& cell) {
  return static_cast<std::uint16_t>(cell.foreground | (cell.background << 4));
}

// Every cell of rows 1 to 24 as the model has it; row 25 as it was before.
void expect_grid_shows_model(const GridDevice& grid, const Screen& screen) {
  for (int r = 0; r < Screen::kWindowRows; ++r) {
    for (int c = 0; c < Screen::kColumns; ++c) {
      const bbs::Cell& want = screen.cell(r, c);
      char16_t glyph = want.byte == 0 ? u' ' : static_cast<char16_t>(cp437_glyph(want.byte));
      ASSERT_EQ(grid.cells[r][c].glyph, glyph) << "row " << r + 1 << " column " << c + 1;
      ASSERT_EQ(grid.cells[r][c].attribute, attribute_of(want))
          << "row " << r + 1 << " column " << c + 1;
    }
  }
  for (int c = 0; c < Screen::kColumns; ++c) {
    ASSERT_EQ(grid.cells[24][c].glyph, u'Z') << "row 25 column " << c + 1;
    ASSERT_EQ(grid.cells[24][c].attribute, kForeign) << "row 25 column " << c + 1;
  }
  EXPECT_EQ(grid.cursor_row, screen.cursor_row());
  EXPECT_EQ(grid.cursor_column, screen.cursor_column());
}

TEST(WindowsConsole, ClearedWindowInYellowLeavesRow25) {
  GridTerminal terminal({25, 1});
  ScreenConsole console(terminal, {});
  set_text_colour(console, 14);
  clear_screen(console);
  write_line(console, {"Tarvendo - Version 1.2"});
  expect_grid_shows_model(terminal.grid, console.screen());
  EXPECT_EQ(terminal.grid.cells[0][0].attribute, 14);
  EXPECT_EQ(terminal.grid.cells[23][79].glyph, u' ');
  EXPECT_EQ(terminal.grid.cells[23][79].attribute, 14);
}

TEST(WindowsConsole, EveryByteShowsItsGlyphInGreyOnBlack) {
  GridTerminal terminal({25, 1});
  ScreenConsole console(terminal, {});
  set_text_colour(console, 7);
  clear_screen(console);
  std::string all;
  for (int b = 32; b < 256; ++b) all += static_cast<char>(b);
  // Glyphs of control codes that the model shows as they are.
  for (int b : {1, 2, 3, 4, 5, 6, 8, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27})
    all += static_cast<char>(b);
  write_line(console, {all});
  expect_grid_shows_model(terminal.grid, console.screen());
  EXPECT_EQ(terminal.grid.cells[0][1].glyph, u'!');
  // The line runs on over the rows; byte 0xb0 stands at its place in it.
  constexpr int kShade = 0xb0 - 32;
  EXPECT_EQ(terminal.grid.cells[kShade / Screen::kColumns][kShade % Screen::kColumns].glyph,
            u'\u2591');  // light shade
  EXPECT_EQ(terminal.grid.cells[0][0].attribute, 7);
}

TEST(WindowsConsole, ScrollingKeepsRow25AndTheColours) {
  GridTerminal terminal({25, 1});
  ScreenConsole console(terminal, {});
  set_text_colour(console, 14);
  clear_screen(console);
  for (int i = 0; i < 40; ++i) {
    set_text_colour(console, i % 2 ? 7 : 14);
    write_line(console, {"Checking line ", std::to_string(i), std::string(60, '.'), kCursorUpText});
    write_line(console, {"Line ", std::to_string(i), "\a"});
  }
  expect_grid_shows_model(terminal.grid, console.screen());
  EXPECT_EQ(terminal.grid.bells, 40);
}

TEST(WindowsConsole, WritesBelowWhatTheScreenHeld) {
  GridTerminal terminal({10, 1});
  ScreenConsole console(terminal, {});
  // The model starts blank where the grid holds older text: compare only
  // from the start row on, after an 80-column line that leaves the wrap
  // pending and a line end that must move down one row only.
  write_line(console, {std::string(80, 'x')});
  write_line(console, {"next"});
  const Screen& screen = console.screen();
  for (int c = 0; c < Screen::kColumns; ++c) {
    EXPECT_EQ(terminal.grid.cells[9][c].glyph, u'x');
    EXPECT_EQ(terminal.grid.cells[8][c].glyph, u'Z') << "the row above was left alone";
  }
  EXPECT_EQ(terminal.grid.cells[10][0].glyph, u'n');
  EXPECT_EQ(terminal.grid.cells[10][4].glyph, u'Z');
  EXPECT_EQ(terminal.grid.cursor_row, screen.cursor_row());
  EXPECT_EQ(terminal.grid.cursor_row, 11);
  EXPECT_EQ(terminal.grid.cursor_column, 0);
}

TEST(WindowsConsole, WithoutColoursEveryCellIsGreyAndNothingGoesAsBytes) {
  GridTerminal terminal({25, 1});
  ScreenConsole console(terminal, ConsoleOptions{false});
  set_text_colour(console, 14);
  clear_screen(console);
  write_line(console, {"Tarvendo", "\a"});
  console.finish();
  EXPECT_EQ(terminal.grid.cells[0][0].glyph, u'T');
  EXPECT_EQ(terminal.grid.cells[0][0].attribute, 7);
  EXPECT_EQ(terminal.grid.cells[23][79].attribute, 7);
  EXPECT_EQ(terminal.grid.bells, 1);
  EXPECT_EQ(terminal.written, "");
}

TEST(WindowsConsole, TheEndLeavesTheConsoleWritingGrey) {
  GridTerminal terminal({25, 1});
  ScreenConsole console(terminal, {});
  set_text_colour(console, 14);
  write_line(console, {"yellow"});
  EXPECT_EQ(terminal.grid.attribute_now, 14);
  console.finish();
  EXPECT_EQ(terminal.grid.attribute_now, 7);
  EXPECT_EQ(terminal.grid.cursor_row, console.screen().cursor_row());
}

TEST(WindowsConsole, AShortConsoleShowsThePartWhereTheCursorIs) {
  GridTerminal terminal({10, 1}, TerminalSize{10, 80});
  ScreenConsole console(terminal, {});
  for (int i = 0; i < 30; ++i) write_line(console, {"Line ", std::to_string(i)});
  // Home: the part shown moves up to the cursor, and down again after it.
  write_line(console, {"\x0b", "Top"});
  for (int i = 30; i < 60; ++i) write_line(console, {"Line ", std::to_string(i)});
  const Screen& screen = console.screen();
  ASSERT_EQ(screen.cursor_row(), 23);
  // The window's rows 15 to 24 fill the console's ten.
  for (int at = 0; at < 10; ++at) {
    for (int c = 0; c < Screen::kColumns; ++c) {
      const bbs::Cell& want = screen.cell(at + 14, c);
      ASSERT_EQ(terminal.grid.cells[at][c].glyph, static_cast<char16_t>(cp437_glyph(want.byte)))
          << "console row " << at + 1 << " column " << c + 1;
    }
  }
  EXPECT_EQ(terminal.grid.cells[8][5].glyph, u'5');
  EXPECT_EQ(terminal.grid.cursor_row, 9);
  for (int r = 10; r < Screen::kRows; ++r)
    EXPECT_EQ(terminal.grid.cells[r][0].glyph, u'Z') << "row " << r + 1 << " is not the console's";
}

// The DOS console takes the screen's cells back to the bytes of the PC's
// own text screen: every byte but 0 (shown blank) comes back as itself,
// and a glyph the code page lacks shows as a question mark.
TEST(TextScreenBytes, AreTheWayBackFromTheGlyphs) {
  for (int byte = 1; byte < 256; ++byte)
    ASSERT_EQ(cp437_byte(cp437_glyph(static_cast<std::uint8_t>(byte))), byte) << "byte " << byte;
  EXPECT_EQ(cp437_byte(u' '), ' ');
  EXPECT_EQ(cp437_byte(U'\u20AC'), '?');  // the euro sign
}

}  // namespace
}  // namespace bbs
