// The table of what each byte does on the console, the tab stops and the
// column at which a row is full.
#include "control_codes.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace bbs {
namespace {

// Bytes 0 to 31 as the console's chart of control codes draws them, one
// mark a byte: the ten that act, and '.' for those that show their glyph
// like any byte from 32 to 255 (the top-bit twins of the codes too).
constexpr std::string_view kControlChart =
    "......."         // 0 to 6
    "b"               // 7: the bell
    "."               // 8
    "t"               // 9: to the next tab stop
    "e"               // 10: the line ends
    "h"               // 11: home
    "c"               // 12: the window cleared
    "e"               // 13: the line ends
    ".............."  // 14 to 27
    "><^v";           // 28 to 31: the cursor right, left, up and down
static_assert(kControlChart.size() == 32);

struct ChartMark {
  char mark;
  ConsoleAction action;
};
constexpr ChartMark kChartLegend[] = {
    {'.', ConsoleAction::kGlyph},       {'b', ConsoleAction::kBell},
    {'t', ConsoleAction::kTab},         {'e', ConsoleAction::kLineEnd},
    {'h', ConsoleAction::kHome},        {'c', ConsoleAction::kClearWindow},
    {'>', ConsoleAction::kCursorRight}, {'<', ConsoleAction::kCursorLeft},
    {'^', ConsoleAction::kCursorUp},    {'v', ConsoleAction::kCursorDown},
};

ConsoleAction charted_action(int byte) {
  if (byte >= 32) return ConsoleAction::kGlyph;
  char mark = kControlChart[static_cast<std::size_t>(byte)];
  for (const ChartMark& m : kChartLegend)
    if (m.mark == mark) return m.action;
  ADD_FAILURE() << "the chart's mark for byte " << byte << " is in no legend";
  return ConsoleAction::kGlyph;
}

TEST(ConsoleActions, EveryByteActsAsTheChartSaysAndTenCodesAct) {
  int acting = 0;
  for (int byte = 0; byte < 256; ++byte) {
    ConsoleAction action = console_action(static_cast<std::uint8_t>(byte));
    EXPECT_EQ(action, charted_action(byte)) << "byte " << byte;
    // Only codes 10 and 13 end a line.
    EXPECT_EQ(ends_line(static_cast<std::uint8_t>(byte)), byte == 10 || byte == 13) << byte;
    if (action != ConsoleAction::kGlyph) ++acting;
  }
  EXPECT_EQ(acting, 10);
}

TEST(ConsoleActions, TheCursorUpTextIsTheOneByte30) {
  // The string is built up to the terminating zero, so the comparison checks the length as well as
  // the byte.
  EXPECT_EQ(std::string(kCursorUpText), std::string(1, '\x1e'));
}

struct ControlCharacterCase {
  int byte;
  bool control;
};

class ControlCharacters : public ::testing::TestWithParam<ControlCharacterCase> {};

TEST_P(ControlCharacters, AreTheBytesBelow32) {
  EXPECT_EQ(is_control_character(static_cast<std::uint8_t>(GetParam().byte)), GetParam().control);
}

// 31 and 32 stand either side of the limit. A signed char would hold 138 as -118, which is below
// 32, so this case fails if the byte is compared as signed.
INSTANTIATE_TEST_SUITE_P(
    Bytes, ControlCharacters,
    ::testing::Values(ControlCharacterCase{0, true}, ControlCharacterCase{1, true},
                      ControlCharacterCase{10, true}, ControlCharacterCase{31, true},
                      ControlCharacterCase{32, false}, ControlCharacterCase{127, false},
                      ControlCharacterCase{128, false}, ControlCharacterCase{128 + 10, false},
                      ControlCharacterCase{255, false}),
    [](const auto& info) { return std::to_string(info.param.byte); });

struct TabCase {
  int column;  // 0-based
  int stop;
};

class TabStops : public ::testing::TestWithParam<TabCase> {};

TEST_P(TabStops, LieEveryEightColumns) {
  EXPECT_EQ(next_tab_stop(GetParam().column), GetParam().stop);
}

// A column already on a stop goes on to the next one: 8 gives (8 / 8 + 1) * 8 = 16. From 72 on the
// stop is 80, past the row's end, and 80 gives 88: the function does not limit its result to the
// row.
INSTANTIATE_TEST_SUITE_P(Columns, TabStops,
                         ::testing::Values(TabCase{0, 8}, TabCase{1, 8}, TabCase{7, 8},
                                           TabCase{8, 16}, TabCase{15, 16}, TabCase{71, 72},
                                           TabCase{72, 80}, TabCase{79, 80}, TabCase{80, 88}),
                         [](const auto& info) { return std::to_string(info.param.column); });

struct WrapCase {
  int column;  // 0-based; 80 stands past the row's end
  bool pending;
};

class Wrap : public ::testing::TestWithParam<WrapCase> {};

TEST_P(Wrap, IsPendingOnlyPastTheLastColumn) {
  EXPECT_EQ(wrap_pending(GetParam().column), GetParam().pending);
}

// Column 79 is the last of the row and still takes a glyph; 80 is where the cursor stands after
// that glyph.
INSTANTIATE_TEST_SUITE_P(Columns, Wrap,
                         ::testing::Values(WrapCase{0, false}, WrapCase{1, false},
                                           WrapCase{78, false}, WrapCase{79, false},
                                           WrapCase{80, true}),
                         [](const auto& info) { return std::to_string(info.param.column); });

}  // namespace
}  // namespace bbs
