// Where the 80x25 screen lies on terminals of other sizes and for each place
// the cursor may stand in when the run starts.
#include "screen_placement.h"

#include <gtest/gtest.h>

#include <cctype>
#include <optional>
#include <string>

namespace bbs {
namespace {

// GoogleTest accepts only letters, digits and underscores in the name of a parameterised case, so
// "80x25 row 24" becomes "80x25_row_24". Names within a suite must also differ after this change:
// two texts that differ only in punctuation would clash.
std::string test_name(const char* what) {
  std::string name;
  for (const char* p = what; *p; ++p)
    name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
  return name;
}

// The size is given as rows, then columns, and the cursor is 1-based as the terminal reports it,
// while the expected values are 0-based. A case with cursor {24, 7} therefore expects start row 23
// and column 6.
struct PlacementCase {
  const char* what;
  TerminalSize size;
  std::optional<CursorPosition> cursor;
  // Negative when the terminal is too short and the window's top rows are hidden.
  int row_offset;
  int start_row;  // 0-based screen row; 24 is row 25
  int start_column;
};

class ScreenPlacementTest : public ::testing::TestWithParam<PlacementCase> {};

TEST_P(ScreenPlacementTest, PutsTheWindowAndTheCursor) {
  const PlacementCase& c = GetParam();
  ScreenPlacement placement = place_screen(c.size, c.cursor);
  EXPECT_EQ(placement.row_offset, c.row_offset);
  EXPECT_EQ(placement.start_row, c.start_row);
  EXPECT_EQ(placement.start_column, c.start_column);
}

// The tall cases cover both limits of the offset. A cursor on row 10 would give 9 - 23, held to 0;
// one on row 40 would give 16, held to 15, which leaves the cursor on screen row 39 - 15 = 24.
// With no answer the cursor is taken to be on row 39, so the offset is 38 - 23 = 15 without any
// holding. On 20 rows the offset is 20 - 24 = -4, and a cursor at the top starts on screen row 0 +
// 4 = 4.
INSTANTIATE_TEST_SUITE_P(
    Terminals, ScreenPlacementTest,
    ::testing::Values(
        PlacementCase{"80x25 top", {25, 80}, CursorPosition{1, 1}, 0, 0, 0},
        PlacementCase{"80x25 row 24", {25, 80}, CursorPosition{24, 7}, 0, 23, 6},
        PlacementCase{"80x25 row 25", {25, 80}, CursorPosition{25, 16}, 0, 24, 15},
        PlacementCase{"80x25 no answer", {25, 80}, std::nullopt, 0, 23, 0},
        PlacementCase{"answer past the edge", {25, 80}, CursorPosition{90, 200}, 0, 24, 79},
        PlacementCase{"tall, cursor high", {40, 100}, CursorPosition{10, 1}, 0, 9, 0},
        PlacementCase{"tall, cursor low", {40, 100}, CursorPosition{30, 1}, 6, 23, 0},
        PlacementCase{"tall, last row", {40, 100}, CursorPosition{40, 1}, 15, 24, 0},
        PlacementCase{"tall, no answer", {40, 100}, std::nullopt, 15, 23, 0},
        PlacementCase{"wide, cursor right of 80", {25, 132}, CursorPosition{3, 100}, 0, 2, 79},
        PlacementCase{"80x24 last row", {24, 80}, CursorPosition{24, 1}, 0, 23, 0},
        PlacementCase{"80x24 top", {24, 80}, CursorPosition{1, 1}, 0, 0, 0},
        PlacementCase{"short, last row", {20, 80}, CursorPosition{20, 1}, -4, 23, 0},
        PlacementCase{"short, top", {20, 80}, CursorPosition{1, 1}, -4, 4, 0}),
    [](const ::testing::TestParamInfo<PlacementCase>& info) { return test_name(info.param.what); });

struct ShownRowCase {
  const char* what;
  TerminalSize size;
  std::optional<CursorPosition> cursor;
  int screen_row;
  int terminal_row;  // -1: not shown
};

class ShownRowTest : public ::testing::TestWithParam<ShownRowCase> {};

TEST_P(ShownRowTest, MapsScreenRowsOntoTerminalRows) {
  const ShownRowCase& c = GetParam();
  // Goes through place_screen() rather than a hand-made placement, so a wrong offset fails here as
  // well as a wrong mapping.
  EXPECT_EQ(place_screen(c.size, c.cursor).terminal_row(c.screen_row), c.terminal_row);
}

// With the cursor on row 30 of 40 the offset is 6, so screen row 24 falls on terminal row 30, just
// under the cursor's row 29. On 24 rows the same screen row gives 24, one past the end, hence -1.
// On 20 rows, screen rows 3 and 4 lie on either side of the top edge: 3 - 4 is hidden and 4 - 4 is
// the first row.
INSTANTIATE_TEST_SUITE_P(
    Rows, ShownRowTest,
    ::testing::Values(
        ShownRowCase{"row 25 of 80x25", {25, 80}, CursorPosition{5, 1}, 24, 24},
        ShownRowCase{"tall, window top", {40, 80}, CursorPosition{30, 1}, 0, 6},
        ShownRowCase{"tall, row 25 below the cursor", {40, 80}, CursorPosition{30, 1}, 24, 30},
        ShownRowCase{"80x24, row 24", {24, 80}, CursorPosition{24, 1}, 23, 23},
        ShownRowCase{"80x24, no row 25", {24, 80}, CursorPosition{24, 1}, 24, -1},
        ShownRowCase{"short, top rows hidden", {20, 80}, CursorPosition{20, 1}, 3, -1},
        ShownRowCase{"short, first row shown", {20, 80}, CursorPosition{20, 1}, 4, 0}),
    [](const ::testing::TestParamInfo<ShownRowCase>& info) { return test_name(info.param.what); });

// A terminal of the rows and columns given, showing screen row r on terminal
// row r + offset.
ScreenPlacement terminal(int rows, int columns, int offset) {
  // Skips place_screen(), so a test can set an offset that only follow() would reach, such as 0 on
  // 20 rows. The start row and column keep their defaults and mean nothing here. Designated
  // initialisers must stay in the order in which the struct declares its members.
  return ScreenPlacement{.row_offset = offset, .terminal_rows = rows, .terminal_columns = columns};
}

// Where the window lies on the terminal: the rows that scroll (and that a
// clearing blanks), how many columns are shown, and whether the row the
// window scrolls from is on the terminal.
struct WindowCase {
  const char* what;
  ScreenPlacement placement;
  // The end is one past the last row, so {6, 30} is 24 rows.
  TerminalRows window_rows;
  int shown_columns;
  bool shows_bottom;
};

class WindowOnTerminalTest : public ::testing::TestWithParam<WindowCase> {};

TEST_P(WindowOnTerminalTest, TakesTheRowsAndColumnsTheTerminalShows) {
  const WindowCase& c = GetParam();
  TerminalRows rows = c.placement.window_rows();
  EXPECT_EQ(rows.first, c.window_rows.first);
  EXPECT_EQ(rows.end, c.window_rows.end);
  EXPECT_EQ(c.placement.shown_columns(), c.shown_columns);
  EXPECT_EQ(c.placement.shows_window_bottom(), c.shows_bottom);
}

// At offset 15 on 40 rows the window ends at 39, which leaves terminal row 39 for row 25. The two
// short cases differ only in offset: at -4 the window's last row falls on 23 - 4 = 19 and is
// shown, while at 0 it would need terminal row 23 of 20. A terminal 100 columns wide still shows
// 80, the screen's own width.
INSTANTIATE_TEST_SUITE_P(
    Terminals, WindowOnTerminalTest,
    ::testing::Values(WindowCase{"80x25", terminal(25, 80, 0), {0, 24}, 80, true},
                      WindowCase{"tall, lower down", terminal(40, 100, 6), {6, 30}, 80, true},
                      WindowCase{"tall, at the foot", terminal(40, 80, 15), {15, 39}, 80, true},
                      WindowCase{"80x24", terminal(24, 80, 0), {0, 24}, 80, true},
                      WindowCase{
                          "short, lowest rows shown", terminal(20, 80, -4), {0, 20}, 80, true},
                      WindowCase{"short, top rows shown", terminal(20, 80, 0), {0, 20}, 80, false},
                      WindowCase{"narrow", terminal(25, 60, 0), {0, 24}, 60, true},
                      WindowCase{"one cell", terminal(1, 1, -23), {0, 1}, 1, true}),
    [](const ::testing::TestParamInfo<WindowCase>& info) { return test_name(info.param.what); });

struct CursorCase {
  const char* what;
  ScreenPlacement placement;
  int screen_row;  // 0-based
  int screen_column;
  TerminalPlace place;
};

class CursorOnTerminalTest : public ::testing::TestWithParam<CursorCase> {};

TEST_P(CursorOnTerminalTest, StandsWhereTheScreenHasItOrAsNearAsShown) {
  const CursorCase& c = GetParam();
  TerminalPlace place = c.placement.cursor_place(c.screen_row, c.screen_column);
  EXPECT_EQ(place.row, c.place.row);
  EXPECT_EQ(place.column, c.place.column);
}

// A column past the edge is held to the last one, so 70 becomes 59 on 60 columns. A hidden row
// goes to the first window row shown whichever side it lies on, because terminal_row() answers -1
// for both: screen row 2 at offset -4 and screen row 22 at offset 0 both end on terminal row 0.
INSTANTIATE_TEST_SUITE_P(
    Terminals, CursorOnTerminalTest,
    ::testing::Values(
        CursorCase{"80x25", terminal(25, 80, 0), 5, 10, {5, 10}},
        CursorCase{"80x25, last column", terminal(25, 80, 0), 23, 79, {23, 79}},
        CursorCase{"tall, lower down", terminal(40, 100, 6), 23, 79, {29, 79}},
        CursorCase{"narrow, past its last column", terminal(25, 60, 0), 3, 70, {3, 59}},
        CursorCase{"short, row shown", terminal(20, 80, -4), 23, 5, {19, 5}},
        CursorCase{"short, row above the part shown", terminal(20, 80, -4), 2, 5, {0, 5}},
        CursorCase{"short, row below the part shown", terminal(20, 80, 0), 22, 5, {0, 5}}),
    [](const ::testing::TestParamInfo<CursorCase>& info) { return test_name(info.param.what); });

TEST(ScreenPlacement, ScreenRowsAndTerminalRowsMapBothWays) {
  for (int offset : {-4, 0, 6}) {
    ScreenPlacement placement = terminal(40, 80, offset);
    for (int row = 0; row < 24; ++row) {
      // At offset -4, screen rows 0 to 3 all map to -1, from which the row can't be found again.
      // The lower edge needs no such check: the largest result is 23 + 6 = 29, inside the 40 rows.
      if (row + offset < 0) continue;
      EXPECT_EQ(placement.screen_row(placement.terminal_row(row)), row) << offset << " " << row;
    }
  }
}

TEST(ScreenPlacement, OnAShortTerminalThePartShownFollowsTheCursor) {
  ScreenPlacement placement = place_screen({20, 80}, CursorPosition{20, 1});
  ASSERT_EQ(placement.row_offset, -4);  // window rows 5 to 24 shown
  // Screen row 10 is on terminal row 6, already shown, so the offset stays at -4.
  EXPECT_FALSE(placement.follow(10));
  EXPECT_TRUE(placement.follow(0));  // the cleared window's first row
  EXPECT_EQ(placement.row_offset, 0);
  EXPECT_EQ(placement.terminal_row(0), 0);
  // At offset 0 the terminal shows screen rows 0 to 19. Row 21 moves the part shown by two, just
  // enough to put it on the last terminal row, 19.
  EXPECT_TRUE(placement.follow(21));
  EXPECT_EQ(placement.terminal_row(21), 19);
  EXPECT_EQ(placement.row_offset, -2);
}

TEST(ScreenPlacement, OnATallTerminalThePartShownStays) {
  for (TerminalSize size : {TerminalSize{25, 80}, TerminalSize{24, 80}, TerminalSize{40, 80}}) {
    ScreenPlacement placement = place_screen(size, CursorPosition{size.rows, 1});
    int offset = placement.row_offset;
    // Only window rows are tried. On 24 rows, index 24 would fall past the end and move the
    // offset, so follow() is for rows 0 to 23.
    for (int row : {0, 12, 23}) EXPECT_FALSE(placement.follow(row)) << size.rows << " rows";
    EXPECT_EQ(placement.row_offset, offset);
  }
}

TEST(ScreenPlacement, ShowsOnlyTheColumnsTheTerminalHas) {
  ScreenPlacement narrow = place_screen({25, 60}, CursorPosition{1, 1});
  EXPECT_TRUE(narrow.shows_column(59));
  EXPECT_FALSE(narrow.shows_column(60));
  EXPECT_TRUE(place_screen({25, 80}, CursorPosition{1, 1}).shows_column(79));
}

}  // namespace
}  // namespace bbs
