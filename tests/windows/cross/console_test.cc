// The Windows console as the programs draw it: the renderer's sequences
// carried out on a grid of cells must leave what the screen model holds.
#include "console.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "cp437.h"
#include "screen.h"
#include "text_output.h"
#include "win32_console.h"

namespace bbs {
namespace {

// Read as foreground plus background times 16, this is 15 on 1. The tests here draw in 14, 7 and 7
// on 1, so a cell still holding it was not drawn on.
constexpr std::uint16_t kForeign = 0x1f;  // what stood on the console before

// A 25 x 80 console window kept as cells.
class GridDevice : public ConsoleDevice {
 public:
  struct Cell {
    char16_t glyph = u'Z';
    std::uint16_t attribute = kForeign;
  };

  // The grid does no wrapping of its own: the interpreter has to cut a run at column 80 and go on
  // in the next row. The failed assertion leaves this method but not the test that called it.
  void put_glyphs(int row, int column, std::u16string_view glyphs,
                  std::uint16_t attribute) override {
    for (char16_t g : glyphs) {
      ASSERT_LT(column, Screen::kColumns) << "a run went past the row's end";
      cells[row][column++] = {g, attribute};
    }
  }
  // A count that reaches past the row's end is cut off here, while put_glyphs reports it as a
  // failure.
  void blank(int row, int column, int count, std::uint16_t attribute) override {
    for (int c = column; c < column + count && c < Screen::kColumns; ++c)
      cells[row][c] = {u' ', attribute};
  }
  // Both bounds are rows counted from 0 and belong to the region. Copying from the top down reads
  // each row before it is overwritten: with 0 and 23, row 0 takes row 1, row 22 takes row 23, row
  // 23 is blanked and row 24 keeps its cells.
  void scroll_up(int top, int bottom, std::uint16_t attribute) override {
    for (int r = top; r < bottom; ++r) cells[r] = cells[r + 1];
    blank(bottom, 0, Screen::kColumns, attribute);
  }
  void bell() override { ++bells; }
  // Each call overwrites the last one, so the tests see the state after the latest write. The
  // cursor starts at -1, which tells a device that was never settled from one settled at row 0.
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

// The console terminal of the Windows platform, its device a grid.
class GridTerminal : public Terminal {
 public:
  // CursorPosition counts from 1 and the interpreter from 0: a start of {25, 1} becomes row 24,
  // column 0.
  explicit GridTerminal(CursorPosition start)
      : start_(start),
        interpreter_(grid, Screen::kRows, Screen::kColumns, start.row - 1, start.column - 1) {}
  bool output_is_terminal() override { return true; }
  bool input_is_terminal() override { return true; }
  bool utf8() override { return true; }
  TerminalSize size() override { return {}; }
  // The answer stays the start position however much has been written since.
  std::optional<CursorPosition> cursor_position() override { return start_; }
  void write(std::string_view bytes) override { interpreter_.write(bytes); }
  void wait_for_key() override {}

  // Must stay declared before interpreter_, because members are constructed in that order and the
  // interpreter is built on the grid.
  GridDevice grid;

 private:
  CursorPosition start_;
  EscapeInterpreter interpreter_;
};

// Packs the colours as a console attribute, the background in the upper four bits: 7 on 1 gives 7
// + 16 = 23.
std::uint16_t attribute_of(const bbs::Cell& cell) {
  return static_cast<std::uint16_t>(cell.foreground | (cell.background << 4));
}

// Every cell of rows 1 to 24 as the model has it; row 25 as it was before.
void expect_grid_shows_model(const GridDevice& grid, const Screen& screen) {
  for (int r = 0; r < Screen::kWindowRows; ++r) {
    for (int c = 0; c < Screen::kColumns; ++c) {
      const bbs::Cell& want = screen.cell(r, c);
      // A model cell with byte 0 counts as a blank, so the grid must show a space there.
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
  // The far corner, row 24 column 80, shows that the clearing covers the whole window, in the
  // colour set before it.
  EXPECT_EQ(terminal.grid.cells[23][79].glyph, u' ');
  EXPECT_EQ(terminal.grid.cells[23][79].attribute, 14);
}

TEST(WindowsConsole, EveryByteShowsItsGlyphInGreyOnBlack) {
  GridTerminal terminal({25, 1});
  ScreenConsole console(terminal, {});
  set_text_colour(console, 7);
  clear_screen(console);
  // The line grows to 224 + 21 = 245 characters, more than three rows of 80, so the comparison
  // also covers the wrapping at row ends.
  std::string all;
  for (int b = 32; b < 256; ++b) all += static_cast<char>(b);
  // Glyphs of control codes that the model shows as they are.
  for (int b : {1, 2, 3, 4, 5, 6, 8, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27})
    all += static_cast<char>(b);
  write_line(console, {all});
  expect_grid_shows_model(terminal.grid, console.screen());
  EXPECT_EQ(terminal.grid.cells[0][1].glyph, u'!');
  EXPECT_EQ(terminal.grid.cells[0][0xb0 - 32].glyph, u'\u2591');  // light shade
  EXPECT_EQ(terminal.grid.cells[0][0].attribute, 7);
}

TEST(WindowsConsole, ScrollingKeepsRow25AndTheColours) {
  GridTerminal terminal({25, 1});
  ScreenConsole console(terminal, {});
  set_text_colour(console, 14);
  clear_screen(console);
  // Forty rounds on 24 rows force the window to scroll, and the alternating colours show whether
  // each row carries its attributes along when it moves up.
  for (int i = 0; i < 40; ++i) {
    set_text_colour(console, i % 2 ? 7 : 14);
    write_line(console, {"Checking line ", std::to_string(i), std::string(60, '.'), kCursorUp});
    write_line(console, {"Line ", std::to_string(i), "\a"});
  }
  expect_grid_shows_model(terminal.grid, console.screen());
  // The \a in each round must reach the device as a bell, once for each of the 40 lines.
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
  // The four letters end at column 3. The older text after them stays, so a line end must not
  // erase the rest of its row.
  EXPECT_EQ(terminal.grid.cells[10][4].glyph, u'Z');
  EXPECT_EQ(terminal.grid.cursor_row, screen.cursor_row());
  // The x line is on row 9, the text on row 10, and its line end leads to row 11. A pending wrap
  // counted as a row of its own would give 12.
  EXPECT_EQ(terminal.grid.cursor_row, 11);
  EXPECT_EQ(terminal.grid.cursor_column, 0);
}

struct SgrCase {
  int code;
  int colour;
};

// SGR numbers red 1 and blue 4, the PC palette the other way round, so the lowest and the third
// bit change places: 33 has 3 (011), which becomes 6 (110). The codes from 90 and 100 add 8, so 93
// gives 14. A code that names no colour by itself gives -1.
TEST(WindowsConsole, SgrColoursMapOntoThePcPalette) {
  const SgrCase cases[] = {
      {30, 0}, {31, 4},  {32, 2},  {33, 6},   {34, 1},  {35, 5},  {36, 3},   {37, 7},
      {90, 8}, {91, 12}, {92, 10}, {93, 14},  {94, 9},  {95, 13}, {96, 11},  {97, 15},
      {40, 0}, {47, 7},  {100, 8}, {103, 14}, {38, -1}, {29, -1}, {108, -1},
  };
  for (const SgrCase& c : cases) EXPECT_EQ(pc_colour_of_sgr(c.code), c.colour) << c.code;
}

TEST(WindowsConsole, SequencesMoveTheCursorAndSetTheColour) {
  GridDevice grid;
  EscapeInterpreter interpreter(grid, 25, 80, 0, 0);
  // Positions in a sequence count from 1, so 3;5 is cell [2][4]. Code 93 on 40 is 14 on 0, and 37
  // on 44 is 7 on 1. Two glyphs written from column 4 leave the cursor at column 6.
  interpreter.write("\x1b[3;5H\x1b[0;93;40mA\x1b[0;37;44mB");
  EXPECT_EQ(grid.cells[2][4].glyph, u'A');
  EXPECT_EQ(grid.cells[2][4].attribute, 14);
  EXPECT_EQ(grid.cells[2][5].attribute, 7 | (1 << 4));
  EXPECT_EQ(grid.cursor_row, 2);
  EXPECT_EQ(grid.cursor_column, 6);
  // A position outside the window is held to its last row and column, and SGR 0 goes back to 7 on
  // 0.
  interpreter.write("\x1b[0m\x1b[99;99H");
  EXPECT_EQ(grid.attribute_now, 7);
  EXPECT_EQ(grid.cursor_row, 24);
  EXPECT_EQ(grid.cursor_column, 79);
}

TEST(WindowsConsole, LineFeedAtTheRegionsFootScrollsOnlyTheRegion) {
  GridDevice grid;
  EscapeInterpreter interpreter(grid, 25, 80, 0, 0);
  // The cursor is placed again after the region is set, since setting a region may move it. The
  // line feed then comes on the region's last row, which scrolls the region and leaves the cursor
  // on row 23.
  interpreter.write("\x1b[1;1Htop\x1b[24;1Hfoot\x1b[1;24r\x1b[24;1H\n");
  EXPECT_EQ(grid.cells[22][0].glyph, u'f') << "the foot row moved up one";
  EXPECT_EQ(grid.cells[23][0].glyph, u' ');
  EXPECT_EQ(grid.cells[24][0].glyph, u'Z');
  EXPECT_EQ(grid.cursor_row, 23);
  interpreter.write("\x1b[r\x1b[25;1H\n");
  EXPECT_EQ(grid.cells[23][0].glyph, u'Z') << "without a region the whole window scrolls";
}

TEST(WindowsConsole, BrokenUtf8ShowsAReplacement) {
  GridDevice grid;
  EscapeInterpreter interpreter(grid, 25, 80, 0, 0);
  // The first two bytes begin a three-byte character that the letter breaks off: they give one
  // replacement together, and the letter is kept. 0xff can begin no character and gives its own.
  // The literal is in two parts because \x96a would be read as a single escape.
  interpreter.write(
      "\xe2\x96"
      "a\xff");
  EXPECT_EQ(grid.cells[0][0].glyph, u'\ufffd');
  EXPECT_EQ(grid.cells[0][1].glyph, u'a');
  EXPECT_EQ(grid.cells[0][2].glyph, u'\ufffd');
}

}  // namespace
}  // namespace bbs
