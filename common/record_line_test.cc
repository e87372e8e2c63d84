// A record's line shows on every sink exactly as write_line shows its items,
// whatever the record's text holds and wherever the line starts.
#include "record_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console.h"
#include "fakes.h"
#include "plain_console.h"
#include "text_file.h"

namespace bbs {
namespace {

using testing::FakeHost;
using testing::FakeTerminal;

// What each sink got: redirected output held line by line and gathered in
// the terminal's room, the plain terminal, the screen, a batch file and a
// log.
struct Shown {
  std::string stream;
  std::string stream_in_room;
  std::string plain;
  std::string screen;
  std::string output_file;
  std::string appended_file;
  int stream_writes = 0;
  bool operator==(const Shown&) const = default;
};

void PrintTo(const Shown& s, std::ostream* out) {
  *out << "stream " << ::testing::PrintToString(s.stream) << ", in room "
       << ::testing::PrintToString(s.stream_in_room) << ", plain "
       << ::testing::PrintToString(s.plain) << ", screen " << ::testing::PrintToString(s.screen)
       << ", output file " << ::testing::PrintToString(s.output_file) << ", appended "
       << ::testing::PrintToString(s.appended_file) << ", writes " << s.stream_writes;
}

// A sink after `start` (items that leave its column where the case wants
// it), then the line written by `write`, twice: the second line starts at
// the column the first left.
template <typename Write>
void twice_after(LineSink& sink, const std::string& start, Write write) {
  write_items(sink, {start});
  write(sink);
  write(sink);
}

template <typename Write>
std::string on_console(Console& console, FakeTerminal& out, const std::string& start, Write write) {
  twice_after(console, start, write);
  console.finish();
  return out.written;
}

template <typename Write>
std::string in_file(FakeHost& host, TextBuffer&& file, const std::string& path,
                    const std::string& start, Write write) {
  twice_after(file, start, write);
  file.close();
  return host.files.contents(path);
}

template <typename Write>
Shown shown(const std::string& start, Write write) {
  Shown s;
  FakeTerminal held_out;
  StreamConsole held(held_out);
  s.stream = on_console(held, held_out, start, write);
  s.stream_writes = held_out.writes;
  FakeTerminal gathered_out;
  gathered_out.gathers = true;
  StreamConsole gathered(gathered_out);
  s.stream_in_room = on_console(gathered, gathered_out, start, write);
  FakeTerminal plain_out;
  PlainConsole plain(plain_out);
  s.plain = on_console(plain, plain_out, start, write);
  FakeTerminal screen_out;
  screen_out.is_terminal = true;
  ScreenConsole screen(screen_out, ConsoleOptions{true});
  s.screen = on_console(screen, screen_out, start, write);

  FakeHost host;
  StreamConsole console(host.terminal);
  RunContext context = testing::context_for(host, console);
  s.output_file = in_file(host, open_text_for_output(context, "BBS\\out", Site::BatchFile),
                          "BBS/out", start, write);
  host.files.put("BBS/log", "old\r\n\x1a");
  s.appended_file = in_file(host, open_text_for_append(context, "BBS\\log", Site::ActivityLog),
                            "BBS/log", start, write);
  return s;
}

struct Case {
  const char* what;
  std::string start;
  std::vector<std::string> before;
  std::string text;
  std::vector<std::string> after;
};

// The case's items as the list write_line takes.
void write_items_of(LineSink& sink, const Case& c) {
  std::vector<Item> items(c.before.begin(), c.before.end());
  items.emplace_back(std::string_view(c.text));
  items.insert(items.end(), c.after.begin(), c.after.end());
  write_line_items(sink, items);
}

RecordLine record_line_of(const Case& c) {
  std::vector<std::string_view> before(c.before.begin(), c.before.end());
  std::vector<std::string_view> after(c.after.begin(), c.after.end());
  switch (before.size() * 3 + after.size()) {
    case 1 * 3 + 0:
      return RecordLine({before[0]}, {});
    case 1 * 3 + 1:
      return RecordLine({before[0]}, {after[0]});
    case 1 * 3 + 2:
      return RecordLine({before[0]}, {after[0], after[1]});
    case 2 * 3 + 0:
      return RecordLine({before[0], before[1]}, {});
    case 2 * 3 + 2:
      return RecordLine({before[0], before[1]}, {after[0], after[1]});
    default:
      return RecordLine({}, {after[0]});
  }
}

const std::string kWipe(20, ' ');
const std::string kUp = "\x1e";

const std::vector<Case> kCases = {
    {"the progress line", "", {"Checking "}, std::string(18, 'n'), {kWipe, kUp}},
    {"a request", "", {"AM", " PreScan Required for "}, "User 0000000000042", {}},
    {"a batch line", "", {"TomCat "}, "John Smith", {" /PreScan"}},
    {"the progress line of 80 columns", "", {"Checking "}, std::string(51, 'n'), {kWipe, kUp}},
    {"a name one column too long", "", {"Checking "}, std::string(52, 'n'), {kWipe, kUp}},
    {"a name longer than the row", "", {"Checking "}, std::string(90, 'n'), {kWipe, kUp}},
    {"a name longer than any line held", "", {"TomCat "}, std::string(300, 'n'), {" /PreScan"}},
    {"started part way along the row", std::string(40, 's'), {"Checking "}, "name", {kWipe, kUp}},
    {"started at the edge of the row", std::string(80, 's'), {"TomCat "}, "name", {" /PreScan"}},
    {"an empty name", "", {"Checking "}, "", {kWipe, kUp}},
    {"a name with a bell",
     "",
     {"Checking "},
     "a\x07"
     "b",
     {kWipe, kUp}},
    {"a name with a tab", "", {"Checking "}, std::string(50, 't') + "\t" + "x", {kWipe, kUp}},
    {"a name with a line feed", "", {"Checking "}, "ab\ncd", {kWipe, kUp}},
    {"a name with a return", "", {"TomCat "}, "ab\rcd", {" /PreScan"}},
    {"a name with codes that ends the line",
     "",
     {"AM", " PreScan Refused for "},
     "a\x1d\x0c\n",
     {}},
    {"a name with an end-of-text mark",
     "",
     {"TomCat "},
     "a\x1a"
     "b",
     {" /PreScan"}},
    {"host bytes above 127", "", {"Checking "}, "\xe9\xff\x80", {kWipe, kUp}},
    {"a fixed text with a code before the name", "", {"a\tb"}, "name", {" /PreScan"}},
    // On the screen the tabs reach column 72, so the name starts a row; the
    // bytes alone would fit.
    {"tabs in a fixed text push the name past the row",
     std::string(50, 's'),
     {"a\t\t\t"},
     std::string(10, 'n'),
     {" /PreScan"}},
    {"a code in the fixed text after the name", "", {"x"}, "name", {"\r", "y"}},
    {"nothing before the name", "", {}, "name", {kUp}},
};

TEST(RecordLines, ShowAsTheirItemsOnEverySink) {
  for (const Case& c : kCases) {
    RecordLine line = record_line_of(c);
    Shown expected = shown(c.start, [&](LineSink& sink) { write_items_of(sink, c); });
    Shown got = shown(c.start, [&](LineSink& sink) { line.write(sink, c.text); });
    EXPECT_EQ(got, expected) << c.what;
  }
}

// Formed where the terminal gathers its output, the lines reach it in the
// one write of what has gathered.
TEST(RecordLines, GoIntoTheGatheredOutput) {
  FakeTerminal out;
  out.gathers = true;
  StreamConsole console(out);
  RecordLine checking({"Checking "}, {kWipe, kUp});
  checking.write(console, "User 0000000000001");
  checking.write(console, "User 0000000000002");
  EXPECT_EQ(out.writes, 0);
  console.finish();
  EXPECT_EQ(out.writes, 1);
  EXPECT_EQ(out.written, "Checking User 0000000000001" + kWipe + kUp + "\r\n" +
                             "Checking User 0000000000002" + kWipe + kUp + "\r\n");
}

// A full room is written out first.
TEST(RecordLines, WriteOutAFullRoomFirst) {
  FakeTerminal out;
  out.gathers = true;
  out.gathered_capacity = 100;
  StreamConsole console(out);
  RecordLine request({"TomCat "}, {" /PreScan"});
  std::string expected;
  for (char c = 'a'; c <= 'f'; ++c) {
    request.write(console, std::string(20, c));
    expected += "TomCat " + std::string(20, c) + " /PreScan\r\n";
  }
  console.finish();
  EXPECT_EQ(out.written, expected);
  EXPECT_EQ(out.writes, 3);  // 38 bytes a line, two to a room of 100
}

// Bytes held before the line (a prompt's) go first: the line is not formed
// in the room then, which lies after what has gathered.
TEST(RecordLines, FollowWhatTheConsoleHolds) {
  FakeTerminal out;
  out.gathers = true;
  StreamConsole console(out);
  write_items(console, {"held "});
  RecordLine request({"TomCat "}, {" /PreScan"});
  request.write(console, "name");
  EXPECT_EQ(out.written, "held TomCat name /PreScan\r\n");
}

}  // namespace
}  // namespace bbs
