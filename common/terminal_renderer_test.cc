// What reaches a terminal: the escape sequences and glyphs that the terminal
// renderer draws the screen with.
#include "terminal_renderer.h"

#include <gtest/gtest.h>

#include "console.h"
#include "fakes.h"
#include "text_output.h"

namespace bbs {
namespace {

using testing::FakeTerminal;

// Draws through a ScreenConsole on a FakeTerminal and searches the bytes that arrive there. Each
// test builds its own console, so that it can first set the cursor or the character set the
// terminal starts with.
class TerminalOutput : public ::testing::Test {
 protected:
  TerminalOutput() {
    terminal.is_terminal = true;
    terminal.cursor = CursorPosition{1, 1};
  }
  FakeTerminal terminal;
};

TEST_F(TerminalOutput, HostBytesReachTheTerminalOnlyAsGlyphs) {
  ScreenConsole console(terminal, {});
  // Drops what building the console sent, so that the searches see only the line under test.
  terminal.written.clear();
  write_line(console, {std::string("\x1b[2J\x9b\x07", 6)});
  // ESC shows as a left arrow, byte 155 as the cent sign; the bell is a bell.
  EXPECT_NE(terminal.written.find("\u2190[2J\u00a2"), std::string::npos);
  EXPECT_EQ(terminal.written.find("\x1b[2J"), std::string::npos);
  EXPECT_EQ(terminal.written.find('\x9b'), std::string::npos);
}

TEST_F(TerminalOutput, WithoutUtf8HighBytesShowAsAPlainStandIn) {
  // Must come before the console is built: the renderer asks for UTF-8 once, in its constructor.
  terminal.shows_utf8 = false;
  ScreenConsole console(terminal, {});
  terminal.written.clear();
  write_line(console, {std::string("A\x9b\x1b", 3)});
  EXPECT_NE(terminal.written.find("A??"), std::string::npos);
}

TEST_F(TerminalOutput, ColoursAreYellowAndLightGreyOnBlack) {
  ScreenConsole console(terminal, {});
  set_text_colour(console, 14);
  write_line(console, {"y"});
  set_text_colour(console, 7);
  write_line(console, {"g"});
  // Colour 14 becomes 93: 14 & 7 is 6, which maps to 3, on the bright base 90. Any cursor move
  // precedes the colour, so the glyph follows it directly.
  EXPECT_NE(terminal.written.find("\x1b[0;93;40my"), std::string::npos);
  EXPECT_NE(terminal.written.find("\x1b[0;37;40mg"), std::string::npos);
}

TEST_F(TerminalOutput, NoColourSequenceWhenColourIsOff) {
  ScreenConsole console(terminal, ConsoleOptions{false});
  set_text_colour(console, 14);
  write_line(console, {"y"});
  console.finish();
  EXPECT_EQ(terminal.written.find("m"), terminal.written.find("my"));
  // Colour sequences begin with 0, while cursor moves count from 1 and cannot match.
  EXPECT_EQ(terminal.written.find("\x1b[0"), std::string::npos);
}

TEST_F(TerminalOutput, ScrollingUsesARegionThatSparesRow25AndIsResetAtTheEnd) {
  // On the window's last row, the line end forces a scroll, which sets the region.
  terminal.cursor = CursorPosition{24, 1};
  ScreenConsole console(terminal, {});
  write_line(console, {"a"});
  EXPECT_NE(terminal.written.find("\x1b[1;24r"), std::string::npos);
  console.finish();
  EXPECT_NE(terminal.written.rfind("\x1b[r"), std::string::npos);
}

}  // namespace
}  // namespace bbs
