// The console on a terminal that takes plain text only: what each byte and
// line end becomes, with no escape sequence ever.
#include "plain_console.h"

#include <gtest/gtest.h>

#include "fakes.h"
#include "text_output.h"

namespace bbs {
namespace {

using testing::FakeTerminal;

// The field what also becomes the test's name, so it must differ in every row and hold only
// letters, digits and underscores.
struct PlainCase {
  const char* what;
  std::string item;
  std::string shown;
};
void PrintTo(const PlainCase& c, std::ostream* os) {
  *os << c.what;
}

class PlainLines : public ::testing::TestWithParam<PlainCase> {};

// Each case has its own console starting at column 0, and the expected text includes what the line
// end adds.
TEST_P(PlainLines, ShowEachByteByItsGlyphAndMoveOnlyAsPlainTextCan) {
  FakeTerminal terminal;
  terminal.is_terminal = true;
  PlainConsole console(terminal);
  write_line(console, {GetParam().item});
  EXPECT_EQ(terminal.written, GetParam().shown);
}

// Exactly one full row, so whatever glyph or tab follows it has to start a new one.
const std::string k80(80, 'x');

// Tab stops lie eight columns apart: after "a" a tab adds seven blanks, while at column 8 it adds
// eight to reach 16. From column 78 only two blanks fit before the row is full. In
// "cursor_up_inside" the b after the code cancels it, so the line ends as usual.
INSTANTIATE_TEST_SUITE_P(
    Bytes, PlainLines,
    ::testing::Values(
        // The progress line: the next line covers it, as on the screen.
        PlainCase{"cursor_up_last", "Checking Ann" + std::string(20, ' ') + kCursorUpText,
                  "Checking Ann" + std::string(20, ' ') + "\r"},
        PlainCase{"cursor_up_inside", std::string("a") + kCursorUpText + "b", "ab\r\n"},
        PlainCase{"line_feed_and_return", "a\nb\rc", "a\r\nb\r\nc\r\n"},
        PlainCase{"bell", "\a", "\a\r\n"}, PlainCase{"tab", "a\tb", "a       b\r\n"},
        PlainCase{"tab_at_a_stop", "12345678\tb", "12345678        b\r\n"},
        PlainCase{"tab_to_the_last_stop", std::string(78, 'x') + "\ty",
                  std::string(78, 'x') + "  \r\ny\r\n"},
        PlainCase{"tab_on_a_full_row", k80 + "\tb", k80 + "\r\n" + std::string(8, ' ') + "b\r\n"},
        PlainCase{"moves_left_out", "\x0b\x0c\x1c\x1d\x1fX", "X\r\n"},
        PlainCase{"glyphs", "\x01\x1b\x82\xb0", "\u263a\u2190\u00e9\u2591\r\n"},
        PlainCase{"a_full_row", k80, k80 + "\r\n"},
        PlainCase{"past_a_full_row", k80 + "y", k80 + "\r\ny\r\n"}),
    [](const auto& info) { return std::string(info.param.what); });

TEST(PlainTerminal, OutsideUtf8TheStandInsShow) {
  FakeTerminal terminal;
  terminal.is_terminal = true;
  // Must be set before the console is made, because its constructor asks the terminal once and
  // keeps the answer.
  terminal.shows_utf8 = false;
  PlainConsole console(terminal);
  write_line(console, {"A\x1b\x82"});
  EXPECT_EQ(terminal.written, "A??\r\n");
}

}  // namespace
}  // namespace bbs
