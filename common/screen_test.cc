// The console rules on the screen model: lines of items fed through a
// ScreenConsole and read back cell by cell.
#include "screen.h"

#include <gtest/gtest.h>

#include <string>

#include "console.h"
#include "fakes.h"
#include "screen_preset.h"
#include "text_output.h"

namespace bbs {
namespace {

using testing::FakeTerminal;
using testing::ScreenPreset;

// A test takes one of two routes. start() builds a ScreenConsole, so the rules for whole items
// apply as well; model_at() gives a bare Screen, into which cells can be put beforehand. One of
// them must run before row(), at() or screen() is used, since both pointers start out null. If
// both have run, the bare model is the one read.
class ScreenRules : public ::testing::Test {
 protected:
  ScreenRules() { terminal.is_terminal = true; }
  // A console whose cursor starts at the 1-based row and column.
  ScreenConsole& start(int row = 1, int column = 1) {
    terminal.cursor = CursorPosition{row, column};
    console = std::make_unique<ScreenConsole>(terminal, ConsoleOptions{});
    return *console;
  }
  // The model the rows and the cursor are read from: the console's, or one
  // fed directly.
  const Screen& screen() const { return model ? *model : console->screen(); }
  std::string row(int r) const {  // 1-based, trailing blanks dropped
    std::string text = screen().row_text(r - 1);
    // For a blank row find_last_not_of() gives npos, and npos + 1 wraps to 0, so the result is an
    // empty string.
    return text.substr(0, text.find_last_not_of(' ') + 1);
  }
  void at(int r, int c) const {  // 1-based
    EXPECT_EQ(screen().cursor_row() + 1, r);
    EXPECT_EQ(screen().cursor_column() + 1, c);
  }
  // A model fed directly, its cursor at the 1-based row and column, with
  // something already on the screen where the run has not written.
  Screen& model_at(int row, int column) {
    model = std::make_unique<Screen>();
    model->start_at(row - 1, column - 1);
    return *model;
  }
  // Feeds the bytes straight to the model, so only the pending wrap breaks a long text; no item is
  // moved whole to the next row.
  static void line(Screen& screen, std::string_view text) {
    for (char c : text) screen.write(static_cast<std::uint8_t>(c));
    screen.line_end();
  }

  // Declared before the console that is built on it, so it is destroyed after it.
  FakeTerminal terminal;
  std::unique_ptr<ScreenConsole> console;
  std::unique_ptr<Screen> model;
};

// Twenty blanks after a line wipe what a longer line left on the row.
const std::string kWipeRestOfRow(20, ' ');

TEST_F(ScreenRules, ItemsFollowOneAnotherAndTheLineEndMovesToTheNextRow) {
  write_line(start(), {NumberItem{3}, "AM"});
  EXPECT_EQ(row(1), " 3 AM");
  at(2, 1);
}

TEST_F(ScreenRules, LineFeedsInsideItemsLeaveEmptyRowsAroundTheText) {
  // The first line feed leaves row 1 empty, the second moves from the text to row 3, and the
  // line's own end moves on to row 4.
  write_line(start(), {"\n", "text", "\n"});
  EXPECT_EQ(row(1), "");
  EXPECT_EQ(row(2), "text");
  EXPECT_EQ(row(3), "");
  at(4, 1);
}

TEST_F(ScreenRules, ZoneAdvanceFromTheFirstColumnIndentsToColumn15) {
  write_line(start(), {ZoneAdvance{}, "X"});
  EXPECT_EQ(row(1), std::string(14, ' ') + "X");
}

TEST_F(ScreenRules, ZoneAdvanceGoesToTheNextZone) {
  write_line(start(), {"123456789", ZoneAdvance{}, "X"});
  EXPECT_EQ(row(1), "123456789     X");
}

TEST_F(ScreenRules, ZoneAdvanceWithoutRoomForAZoneEndsTheLineInstead) {
  // Zones are 14 columns wide. One starting at column 71 would run to column 84, past the edge, so
  // the line ends and X starts row 2.
  write_line(start(), {std::string(70, 'a'), ZoneAdvance{}, "X"});
  EXPECT_EQ(row(1), std::string(70, 'a'));
  EXPECT_EQ(row(2), "X");
}

TEST_F(ScreenRules, AnItemThatDoesNotFitStartsOnTheNextRow) {
  // 61 + 30 = 91 columns, so the second item moves down whole instead of being split at column 80.
  write_line(start(), {std::string(61, 'a'), std::string(30, 'b')});
  EXPECT_EQ(row(1), std::string(61, 'a'));
  EXPECT_EQ(row(2), std::string(30, 'b'));
}

TEST_F(ScreenRules, AnItemThatJustFitsEndsInTheLastColumn) {
  write_line(start(), {std::string(61, 'a'), std::string(19, 'b')});
  EXPECT_EQ(row(1), std::string(61, 'a') + std::string(19, 'b'));
  at(2, 1);
}

TEST_F(ScreenRules, AnItemLongerThanARowWrapsFromTheFirstColumn) {
  // Already at the first column, the item has no better place to start, so it is split: 80
  // characters, then 20.
  write_line(start(), {std::string(100, 'a')});
  EXPECT_EQ(row(1), std::string(80, 'a'));
  EXPECT_EQ(row(2), std::string(20, 'a'));
  at(3, 1);
}

TEST_F(ScreenRules, EightyCharactersThenALineEndMoveDownOneRowOnly) {
  ScreenConsole& c = start();
  write_line(c, {std::string(80, 'a')});
  write_line(c, {"next"});
  EXPECT_EQ(row(2), "next");
}

TEST_F(ScreenRules, AProgressLineIsCoveredByTheNextLine) {
  ScreenConsole& c = start(5);
  // The text and blanks take 9 + 50 + 20 = 79 columns, which leaves room for the cursor-up item.
  // The cursor goes up to row 4 and the line end brings it back to row 5, ready to be written
  // over.
  write_line(c, {"Checking ", std::string(50, 'n'), kWipeRestOfRow, kCursorUpText});
  at(5, 1);
  // The 20 blanks wipe what a longer line left, up to 20 characters of it.
  write_line(c, {"Checking ", std::string(30, 'm'), kWipeRestOfRow, kCursorUpText});
  EXPECT_EQ(row(5), "Checking " + std::string(30, 'm'));
  write_line(c, {"AM PreScan Required for x"});
  // The new text is 25 characters and the old one was 39, so 14 of the old ones remain.
  EXPECT_EQ(row(5), "AM PreScan Required for x" + std::string(14, 'm'));
  at(6, 1);
}

TEST_F(ScreenRules, AProgressLineOfEightyColumnsStaysOnTheScreen) {
  ScreenConsole& c = start(5);
  // Here 9 + 51 + 20 fills all 80 columns, so the cursor-up item no longer fits and starts on row
  // 6. It goes up to row 5 and the line end returns to row 6, so the progress line is kept.
  write_line(c, {"Checking ", std::string(51, 'n'), kWipeRestOfRow, kCursorUpText});
  at(6, 1);
  write_line(c, {"next"});
  EXPECT_EQ(row(5), "Checking " + std::string(51, 'n'));
  EXPECT_EQ(row(6), "next");
}

TEST_F(ScreenRules, ALongNameMovesTheBlanksToTheNextRowAndKeepsItsRow) {
  ScreenConsole& c = start(5);
  // After 69 columns the 20 blanks don't fit and go to row 6; the cursor then goes up to row 5 and
  // the line end brings it down again.
  write_line(c, {"Checking ", std::string(60, 'n'), kWipeRestOfRow, kCursorUpText});
  at(6, 1);
  write_line(c, {"next"});
  EXPECT_EQ(row(5), "Checking " + std::string(60, 'n'));
  EXPECT_EQ(row(6), "next");
}

TEST_F(ScreenRules, CursorUpOnTheFirstRowStays) {
  ScreenConsole& c = start();
  write_line(c, {"ab", kCursorUpText, "c"});
  EXPECT_EQ(row(1), "abc");
}

TEST_F(ScreenRules, TheWindowScrollsFromRow24AndRow25IsNeverTouched) {
  // On the window's last row each line end scrolls once, so after two lines "first" has moved up
  // two rows and "second" one.
  Screen& m = model_at(24, 1);
  ScreenPreset::put(m, 24, 0, Cell{'S', 7, 0});
  ScreenPreset::put(m, 2, 0, Cell{'Q', 7, 0});
  line(m, "first");
  line(m, "second");
  EXPECT_EQ(row(1), "Q");  // from row 3, up one row per scroll
  EXPECT_EQ(row(22), "first");
  EXPECT_EQ(row(23), "second");
  EXPECT_EQ(row(24), "");
  EXPECT_EQ(row(25), "S");
  at(24, 1);
}

TEST_F(ScreenRules, ACursorOnRow25ScrollsTheWindowOnceAndMovesToRow24) {
  terminal.cursor = CursorPosition{25, 7};
  console = std::make_unique<ScreenConsole>(terminal, ConsoleOptions{});
  at(24, 7);
}

TEST_F(ScreenRules, ClearingBlanksTheWindowInTheCurrentColourAndHomesTheCursor) {
  Screen& m = model_at(10, 10);
  ScreenPreset::put(m, 24, 3, Cell{'S', 7, 0});
  line(m, "x");
  // The colour is set before clearing because the blanks take the colours in force at that moment.
  m.set_colour(14, 0);
  m.clear();
  EXPECT_EQ(row(10), "");
  EXPECT_EQ(screen().cell(0, 0).foreground, 14);
  EXPECT_EQ(row(25), "   S");
  at(1, 1);
}

TEST_F(ScreenRules, ColourAppliesToCharactersWrittenAfterIt) {
  ScreenConsole& c = start();
  write_line(c, {"a"});
  set_text_colour(c, 14);
  write_line(c, {"b"});
  EXPECT_EQ(screen().cell(0, 0).foreground, 7);
  EXPECT_EQ(screen().cell(1, 0).foreground, 14);
  EXPECT_EQ(screen().cell(1, 0).background, 0);
}

TEST_F(ScreenRules, TheBellSoundsWithoutMovingTheCursor) {
  ScreenConsole& c = start();
  write_line(c, {"a\ab"});
  EXPECT_EQ(row(1), "ab");
  EXPECT_EQ(screen().bells(), 1);
}

struct ControlCase {
  const char* name;
  std::string text;
  int row;     // 1-based cursor row after the text, before the line end
  int column;  // 1-based
};
// GoogleTest finds this by argument type, so it must stay in the namespace of ControlCase. A
// failure then shows the case's name instead of the struct's raw bytes.
void PrintTo(const ControlCase& c, std::ostream* os) {
  *os << c.name;
}

// ScreenRules already derives from Test, so the parameter comes through WithParamInterface;
// TestWithParam would bring in a second Test base.
class ControlCodes : public ScreenRules, public ::testing::WithParamInterface<ControlCase> {};

TEST_P(ControlCodes, MoveTheCursor) {
  ScreenConsole& c = start(5, 1);
  // No line end follows, so the cursor is still where the control code left it.
  c.write_text(GetParam().text);
  at(GetParam().row, GetParam().column);
}

// Tab stops are 8 columns apart: from index 2 a tab goes to index 8, which is column 9, and two
// tabs from the start reach column 17. The names are used as they are, so they must hold only
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Codes, ControlCodes,
    ::testing::Values(ControlCase{"tab", "ab\t", 5, 9}, ControlCase{"tab_at_stop", "\t\t", 5, 17},
                      ControlCase{"home", "abc\x0b", 1, 1}, ControlCase{"right", "a\x1c", 5, 3},
                      ControlCase{"left", "ab\x1d", 5, 2},
                      ControlCase{"left_at_start", "\x1d", 5, 1},
                      ControlCase{"down", "a\x1f", 6, 2}, ControlCase{"up", "a\x1e", 4, 2},
                      ControlCase{"return", "ab\r", 6, 1},
                      ControlCase{"form_feed", "ab\x0c", 1, 1}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ScreenRules, OtherControlCodesShowAsGlyphs) {
  ScreenConsole& c = start();
  // The length is passed because the text ends in a zero byte, which would otherwise be taken as
  // the end of the string and dropped.
  c.write_text(std::string("\x01\x08\x1b\x00", 4));
  EXPECT_EQ(screen().row_text(0).substr(0, 4), std::string("\x01\x08\x1b\x00", 4));
  at(1, 5);
}

}  // namespace
}  // namespace bbs
