// Lines of items: a line whose items fit its row reaches the sink in one
// piece, and every sink shows a line as it shows its items given one at a
// time, by the rules of the fit into the row and the print zones.
#include "text_output.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console.h"
#include "fakes.h"
#include "plain_console.h"
#include "screen.h"

namespace bbs {
namespace {

using testing::FakeTerminal;

// What a sink is handed, in order; a column a byte, as a sink of plain text
// counts it.
class RecordingSink : public LineSink {
 public:
  explicit RecordingSink(int width) : width_(width) {}
  int column() const override { return column_; }
  int width() const override { return width_; }
  void write_text(std::string_view bytes) override {
    calls.emplace_back(bytes);
    column_ += static_cast<int>(bytes.size());
  }
  void end_line() override {
    calls.emplace_back("<end>");
    column_ = 0;
  }
  std::vector<std::string> calls;

 private:
  int width_;
  int column_ = 0;
};

TEST(Lines, ALineOfTextsThatFitsItsRowReachesTheSinkInOneWrite) {
  const std::string name(18, 'n');
  const std::string wipe(20, ' ');
  for (int width : {80, 0}) {
    RecordingSink sink(width);
    write_line(sink, {"Checking ", name, wipe, kCursorUpText});
    write_line(sink, {"TomCat ", name, " /PreScan"});
    EXPECT_EQ(sink.calls,
              (std::vector<std::string>{"Checking " + name + wipe + kCursorUpText, "<end>",
                                        "TomCat " + name + " /PreScan", "<end>"}))
        << width;
  }
}

// The line as the items one at a time, each by its own rule: the way every
// line went before they were joined.
void write_line_item_by_item(LineSink& sink, std::initializer_list<Item> items) {
  for (const Item& item : items) write_items(sink, {item});
  sink.end_line();
}

struct Shown {
  std::string stream;
  std::string plain;
  std::string screen;
};

// A line through the redirected console, the plain one and the screen,
// after a start that leaves the column where the case wants it.
template <typename Write>
Shown shown(std::string_view start, Write write) {
  FakeTerminal stream_out;
  StreamConsole stream(stream_out);
  FakeTerminal plain_out;
  PlainConsole plain(plain_out);
  FakeTerminal screen_out;
  screen_out.is_terminal = true;
  ScreenConsole screen(screen_out, ConsoleOptions{true});
  for (Console* console : std::initializer_list<Console*>{&stream, &plain, &screen}) {
    write_items(*console, {start});
    write(*console);
    console->finish();
  }
  return {stream_out.written, plain_out.written, screen_out.written};
}

// The two to four items of a case as the list that a line takes.
template <typename Write>
void as_list(const std::vector<Item>& items, Write write) {
  switch (items.size()) {
    case 2:
      return write({items[0], items[1]});
    case 3:
      return write({items[0], items[1], items[2]});
    default:
      return write({items[0], items[1], items[2], items[3]});
  }
}

TEST(Lines, JoinedEverySinkShowsALineAsItsItemsOneAtATime) {
  const std::string long_item(300, 'L');
  const std::string row(80, 'r');
  struct Case {
    const char* what;
    std::string start;
    std::vector<std::string> texts;
  };
  const std::vector<Case> cases = {
      {"the progress line", "", {"Checking ", std::string(18, 'n'), std::string(20, ' '), "\x1e"}},
      {"the progress line of 80 columns",
       "",
       {"Checking ", std::string(51, 'n'), std::string(20, ' '), "\x1e"}},
      {"a row filled to its last column", "", {std::string(40, 'a'), std::string(40, 'b')}},
      {"one column over the row", "", {std::string(40, 'a'), std::string(41, 'b')}},
      {"started part way along the row", std::string(70, 's'), {"0123456789", "x"}},
      {"started at the edge of the row", row, {"x", "y"}},
      // On the screen the tab moves to column 64: the last item starts a row.
      {"a tab before the last item", "", {std::string(60, 't'), "\t", std::string(17, 'z')}},
      {"a line feed before the last item", "", {std::string(70, 'f'), "\n", std::string(70, 'g')}},
      {"a return and a cursor-left", "", {"ab\r", "\x1d", std::string(78, 'c')}},
      {"codes in the last item only", "", {"AM", " PreScan Refused for ", "a\x07b\x1e\x0c"}},
      {"an item longer than the row", "", {long_item, "after"}},
      {"items longer than the join holds", "", {long_item, long_item}},
      {"empty items", "", {"", "", "x", ""}},
  };
  for (const Case& c : cases) {
    std::vector<Item> items(c.texts.begin(), c.texts.end());
    auto joined = [&](Console& console) {
      as_list(items, [&](std::initializer_list<Item> line) { write_line(console, line); });
    };
    auto one_by_one = [&](Console& console) {
      as_list(items,
              [&](std::initializer_list<Item> line) { write_line_item_by_item(console, line); });
    };
    Shown expected = shown(c.start, one_by_one);
    Shown got = shown(c.start, joined);
    EXPECT_EQ(got.stream, expected.stream) << c.what;
    EXPECT_EQ(got.plain, expected.plain) << c.what;
    EXPECT_EQ(got.screen, expected.screen) << c.what;
  }
}

TEST(Lines, ZonesAndNumbersKeepTheirColumns) {
  auto line = [](Console& console) {
    write_line(console, {"ab", ZoneAdvance{}, NumberItem{12.5f}, "cd", ZoneAdvance{}, "ef"});
  };
  auto item_by_item = [](Console& console) {
    write_line_item_by_item(console,
                            {"ab", ZoneAdvance{}, NumberItem{12.5f}, "cd", ZoneAdvance{}, "ef"});
  };
  for (std::string start : {std::string(), std::string(60, 's')}) {
    Shown expected = shown(start, item_by_item);
    Shown got = shown(start, line);
    EXPECT_EQ(got.stream, expected.stream) << start.size();
    EXPECT_EQ(got.screen, expected.screen) << start.size();
  }
  FakeTerminal out;
  StreamConsole console(out);
  write_line(console, {"ab", ZoneAdvance{}, NumberItem{12.5f}, "cd", ZoneAdvance{}, "ef"});
  // Zones start at columns 14 and 28.
  EXPECT_EQ(out.written,
            "ab" + std::string(12, ' ') + " 12.5 " + "cd" + std::string(6, ' ') + "ef\r\n");
}

}  // namespace
}  // namespace bbs
