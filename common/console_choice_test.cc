// Which console a run gets, seen from what reaches the terminal.
#include "console_choice.h"

#include <gtest/gtest.h>

#include "fakes.h"
#include "text_output.h"

namespace bbs {
namespace {

using testing::FakeTerminal;

// Colours, clearing and the question for the cursor are all escape
// sequences: none is sent.
TEST(ConsoleChoice, APlainConsoleWhereTheTerminalTakesNoEscapes) {
  FakeTerminal terminal;
  terminal.is_terminal = true;
  terminal.escapes = false;
  std::unique_ptr<Console> console = make_console(terminal, {});
  set_text_colour(*console, 14);
  clear_screen(*console);
  write_line(*console, {"Tarvendo"});
  console->finish();
  EXPECT_EQ(terminal.written, "Tarvendo\r\n");
  EXPECT_EQ(terminal.cursor_questions, 0);
}

}  // namespace
}  // namespace bbs
