// The table of what each byte does on the console, the tab stops and the
// column at which a row is full.
#include "control_codes.h"

#include <gtest/gtest.h>

#include <string>

namespace bbs {
namespace {

struct ActionCase {
  int byte;
  ConsoleAction action;
};
void PrintTo(const ActionCase& c, std::ostream* os) {
  *os << "byte " << c.byte;
}

class ConsoleActions : public ::testing::TestWithParam<ActionCase> {};

TEST_P(ConsoleActions, EachByteActsAsTheConsoleRulesSay) {
  EXPECT_EQ(console_action(static_cast<std::uint8_t>(GetParam().byte)), GetParam().action);
}

INSTANTIATE_TEST_SUITE_P(
    Bytes, ConsoleActions,
    ::testing::Values(
        ActionCase{7, ConsoleAction::kBell}, ActionCase{9, ConsoleAction::kTab},
        ActionCase{10, ConsoleAction::kLineEnd}, ActionCase{13, ConsoleAction::kLineEnd},
        ActionCase{11, ConsoleAction::kHome}, ActionCase{12, ConsoleAction::kClearWindow},
        ActionCase{28, ConsoleAction::kCursorRight}, ActionCase{29, ConsoleAction::kCursorLeft},
        ActionCase{30, ConsoleAction::kCursorUp}, ActionCase{31, ConsoleAction::kCursorDown},
        // The other control characters show their glyphs like any byte.
        ActionCase{0, ConsoleAction::kGlyph}, ActionCase{6, ConsoleAction::kGlyph},
        ActionCase{8, ConsoleAction::kGlyph}, ActionCase{14, ConsoleAction::kGlyph},
        ActionCase{26, ConsoleAction::kGlyph}, ActionCase{27, ConsoleAction::kGlyph},
        ActionCase{32, ConsoleAction::kGlyph}, ActionCase{127, ConsoleAction::kGlyph},
        ActionCase{128 + 7, ConsoleAction::kGlyph}, ActionCase{128 + 10, ConsoleAction::kGlyph},
        ActionCase{128 + 30, ConsoleAction::kGlyph}, ActionCase{255, ConsoleAction::kGlyph}),
    [](const auto& info) { return std::to_string(info.param.byte); });

TEST(ConsoleActions, TenCodesActAndAllOtherBytesShowTheirGlyphs) {
  int acting = 0;
  for (int byte = 0; byte < 256; ++byte) {
    if (console_action(static_cast<std::uint8_t>(byte)) != ConsoleAction::kGlyph) ++acting;
  }
  EXPECT_EQ(acting, 10);
}

TEST(ConsoleActions, OnlyCodes10And13EndALine) {
  for (int byte = 0; byte < 256; ++byte) {
    EXPECT_EQ(ends_line(static_cast<std::uint8_t>(byte)), byte == 10 || byte == 13) << byte;
  }
}

TEST(ConsoleActions, TheCursorUpTextIsTheOneByte30) {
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

INSTANTIATE_TEST_SUITE_P(Columns, Wrap,
                         ::testing::Values(WrapCase{0, false}, WrapCase{1, false},
                                           WrapCase{78, false}, WrapCase{79, false},
                                           WrapCase{80, true}),
                         [](const auto& info) { return std::to_string(info.param.column); });

}  // namespace
}  // namespace bbs
