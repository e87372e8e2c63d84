// What reaches standard output when it is redirected: the bytes of the run.
#include "console.h"

#include <gtest/gtest.h>

#include "fakes.h"
#include "text_output.h"

namespace bbs {
namespace {

using testing::FakeTerminal;

TEST(RedirectedOutput, LineEndsAndCodes10And13BecomeCrLfOtherBytesStay) {
  FakeTerminal out;
  StreamConsole console(out);
  write_line(console, {"\n", "msg", "\n", "\a"});
  write_line(console, {"a\rb\x1e"});
  EXPECT_EQ(out.written, "\r\nmsg\r\n\a\r\na\r\nb\x1e\r\n");
}

TEST(RedirectedOutput, ColourAndClearingWriteNothing) {
  FakeTerminal out;
  StreamConsole console(out);
  set_text_colour(console, 14);
  clear_screen(console);
  EXPECT_EQ(out.written, "");
}

TEST(RedirectedOutput, AnItemThatDoesNotFitIsPrecededByALineEndButNeverWrapped) {
  FakeTerminal out;
  StreamConsole console(out);
  write_line(console, {std::string(61, 'a'), std::string(30, 'b')});
  write_line(console, {std::string(100, 'c'), "d"});
  EXPECT_EQ(out.written, std::string(61, 'a') + "\r\n" + std::string(30, 'b') + "\r\n" +
                             std::string(100, 'c') + "\r\nd\r\n");
}

TEST(RedirectedOutput, EachLineIsOneWrite) {
  FakeTerminal out;
  StreamConsole console(out);
  write_line(console, {"Checking ", "name", std::string(20, ' '), kCursorUp});
  write_line(console, {"x"});
  EXPECT_EQ(out.writes, 2);
}

TEST(RedirectedOutput, TheProgressLineOfEightyColumnsBreaksBeforeTheCursorUp) {
  FakeTerminal out;
  StreamConsole console(out);
  write_line(console, {"Checking ", std::string(51, 'n'), std::string(20, ' '), kCursorUp});
  EXPECT_EQ(out.written, "Checking " + std::string(51, 'n') + std::string(20, ' ') + "\r\n" +
                             kCursorUp + "\r\n");
}

}  // namespace
}  // namespace bbs
