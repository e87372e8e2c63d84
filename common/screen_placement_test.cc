// Where the 80x25 screen lies on terminals of other sizes and for each place
// the cursor may stand in when the run starts.
#include "screen_placement.h"

#include <gtest/gtest.h>

#include <cctype>
#include <optional>
#include <string>

namespace bbs {
namespace {

std::string test_name(const char* what) {
  std::string name;
  for (const char* p = what; *p; ++p)
    name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
  return name;
}

struct PlacementCase {
  const char* what;
  TerminalSize size;
  std::optional<CursorPosition> cursor;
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
  EXPECT_EQ(place_screen(c.size, c.cursor).terminal_row(c.screen_row), c.terminal_row);
}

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

TEST(ScreenPlacement, OnAShortTerminalThePartShownFollowsTheCursor) {
  ScreenPlacement placement = place_screen({20, 80}, CursorPosition{20, 1});
  ASSERT_EQ(placement.row_offset, -4);  // window rows 5 to 24 shown
  EXPECT_FALSE(placement.follow(10));
  EXPECT_TRUE(placement.follow(0));  // the cleared window's first row
  EXPECT_EQ(placement.row_offset, 0);
  EXPECT_EQ(placement.terminal_row(0), 0);
  EXPECT_TRUE(placement.follow(21));
  EXPECT_EQ(placement.terminal_row(21), 19);
  EXPECT_EQ(placement.row_offset, -2);
}

TEST(ScreenPlacement, OnATallTerminalThePartShownStays) {
  for (TerminalSize size : {TerminalSize{25, 80}, TerminalSize{24, 80}, TerminalSize{40, 80}}) {
    ScreenPlacement placement = place_screen(size, CursorPosition{size.rows, 1});
    int offset = placement.row_offset;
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
