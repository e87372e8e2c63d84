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
  write_line(console, {"Checking ", "name", std::string(20, ' '), kCursorUpText});
  write_line(console, {"x"});
  EXPECT_EQ(out.writes, 2);
}

TEST(RedirectedOutput, TheProgressLineOfEightyColumnsBreaksBeforeTheCursorUp) {
  FakeTerminal out;
  StreamConsole console(out);
  write_line(console, {"Checking ", std::string(51, 'n'), std::string(20, ' '), kCursorUpText});
  EXPECT_EQ(out.written, "Checking " + std::string(51, 'n') + std::string(20, ' ') + "\r\n" +
                             kCursorUpText + "\r\n");
}

// Texts without a control code go on whole; the test for one looks at eight
// bytes at a time, so every length and every place of the byte counts, and
// so do the bytes just either side of 32 and those with the top bit set.
TEST(RedirectedOutput, EveryByteBelow32IsFoundWhereverItStands) {
  for (std::size_t length = 1; length <= 20; ++length) {
    for (std::size_t at = 0; at < length; ++at) {
      for (int code : {0, 7, 10, 13, 30, 31, 32, 127, 128, 160, 255}) {
        std::string text(length, '\x80');
        text[at] = static_cast<char>(code);
        bool line_end = code == 10 || code == 13;
        std::string expected = line_end ? text.substr(0, at) + "\r\n" + text.substr(at + 1) : text;
        int column = line_end ? static_cast<int>(length - at - 1)
                              : static_cast<int>(length) - (code < 32 ? 1 : 0);
        FakeTerminal out;
        StreamConsole console(out);
        write_items(console, {text});
        EXPECT_EQ(console.column(), column) << length << " " << at << " " << code;
        console.end_line();
        EXPECT_EQ(out.written, expected + "\r\n") << length << " " << at << " " << code;
      }
    }
  }
}

}  // namespace
}  // namespace bbs
