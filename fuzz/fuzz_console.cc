// The console fed any bytes: the cursor never leaves the 80x24 text window,
// row 25 is never written, the terminal is never sent a host byte that could
// drive it or a cursor move outside the window, redirected output turns
// every line break into CR LF, and every console shows a line, and a
// record's line, as it shows its items given one at a time.
#include <cstdio>
#include <vector>

#include "console.h"
#include "fakes.h"
#include "fuzz_check.h"
#include "plain_console.h"
#include "record_line.h"
#include "screen.h"
#include "screen_preset.h"
#include "text_output.h"

namespace {

using bbs::Item;
using bbs::Screen;

void check_cursor(const Screen& screen) {
  FUZZ_CHECK(screen.cursor_row() >= 0 && screen.cursor_row() < Screen::kWindowRows);
  FUZZ_CHECK(screen.cursor_column() >= 0 && screen.cursor_column() < Screen::kColumns);
}

// The bytes straight into the model, with something already on row 25.
void feed_model(const std::string& bytes, int row, int column) {
  Screen screen;
  const bbs::Cell status_line{'#', 12, 1};
  for (int c = 0; c < Screen::kColumns; ++c)
    bbs::testing::ScreenPreset::put(screen, Screen::kRows - 1, c, status_line);
  screen.start_at(row, column);
  for (char c : bytes) {
    screen.write(static_cast<std::uint8_t>(c));
    check_cursor(screen);
  }
  screen.line_end();
  check_cursor(screen);
  for (int c = 0; c < Screen::kColumns; ++c) {
    const bbs::Cell& cell = screen.cell(Screen::kRows - 1, c);
    FUZZ_CHECK(cell.byte == '#' && cell.foreground == 12 && cell.background == 1);
  }
}

void write_items(bbs::LineSink& sink, const std::vector<Item>& items) {
  switch (items.size()) {
    case 0:
      bbs::write_line(sink, {});
      break;
    case 1:
      bbs::write_line(sink, {items[0]});
      break;
    case 2:
      bbs::write_line(sink, {items[0], items[1]});
      break;
    case 3:
      bbs::write_line(sink, {items[0], items[1], items[2]});
      break;
    default:
      bbs::write_line(sink, {items[0], items[1], items[2], items[3]});
      break;
  }
}

// The items one at a time, each by its own rule of the fit into the row:
// what a line joined into one write must show alike.
void write_items_one_by_one(bbs::LineSink& sink, const std::vector<Item>& items) {
  for (const Item& item : items) bbs::write_items(sink, {item});
  sink.end_line();
}

// Escape sequences are the renderer's own; of the other control bytes only
// the bell and the line feed that scrolls the window may reach the terminal.
void check_terminal_bytes(const std::string& out) {
  for (std::size_t i = 0; i < out.size(); ++i) {
    auto byte = static_cast<unsigned char>(out[i]);
    if (byte == 0x1b) {
      FUZZ_CHECK(i + 1 < out.size() && out[i + 1] == '[');
      std::size_t end = out.find_first_not_of("0123456789;", i + 2);
      FUZZ_CHECK(end != std::string::npos);
      if (out[end] == 'H') {
        int row = 0, column = 0;
        FUZZ_CHECK(std::sscanf(out.c_str() + i, "\x1b[%d;%dH", &row, &column) == 2);
        FUZZ_CHECK(row >= 1 && row <= Screen::kWindowRows);
        FUZZ_CHECK(column >= 1 && column <= Screen::kColumns);
      } else {
        FUZZ_CHECK(out[end] == 'm' || out[end] == 'r' || out[end] == 'K');
      }
      i = end;
      continue;
    }
    if (byte < 0x20) FUZZ_CHECK(byte == 0x07 || byte == 0x0a);
    FUZZ_CHECK(byte != 0x7f);
  }
}

void check_stream_bytes(const std::string& out) {
  for (std::size_t i = 0; i < out.size(); ++i) {
    if (out[i] == '\r') FUZZ_CHECK(i + 1 < out.size() && out[i + 1] == '\n');
    if (out[i] == '\n') FUZZ_CHECK(i > 0 && out[i - 1] == '\r');
  }
}

// The rest of the bytes as lines of up to four items, through both kinds of
// console at once.
void write_lines(bbs::fuzzing::Input& in, bool utf8, bool colour, int row, int column) {
  bbs::testing::FakeTerminal screen_terminal;
  screen_terminal.is_terminal = true;
  screen_terminal.shows_utf8 = utf8;
  screen_terminal.cursor = bbs::CursorPosition{row + 1, column + 1};
  bbs::testing::FakeTerminal screen_items_terminal = screen_terminal;
  bbs::ScreenConsole screen_console(screen_terminal, bbs::ConsoleOptions{colour});
  bbs::testing::FakeTerminal stream_terminal;
  bbs::StreamConsole stream_console(stream_terminal);
  // The same lines item by item, through a console of each kind.
  bbs::ScreenConsole screen_items_console(screen_items_terminal, bbs::ConsoleOptions{colour});
  bbs::testing::FakeTerminal stream_items_terminal;
  bbs::StreamConsole stream_items_console(stream_items_terminal);
  bbs::testing::FakeTerminal plain_terminal;
  plain_terminal.shows_utf8 = utf8;
  bbs::PlainConsole plain_console(plain_terminal);
  bbs::testing::FakeTerminal plain_items_terminal = plain_terminal;
  bbs::PlainConsole plain_items_console(plain_items_terminal);
  const Screen& screen = screen_console.screen();
  check_cursor(screen);

  // The items view these texts: room for a whole line, never reallocated.
  std::vector<std::string> texts;
  texts.reserve(4);
  for (int line = 0; !in.empty() && line < 500; ++line) {
    std::vector<Item> items;
    texts.clear();
    int count = in.byte() % 5;
    for (int i = 0; i < count; ++i) {
      std::uint8_t kind = in.byte();
      if (kind % 4 == 0) {
        items.push_back(bbs::ZoneAdvance{});
      } else if (kind % 4 == 1) {
        items.push_back(bbs::NumberItem{in.real()});
      } else if (kind % 4 == 2) {
        int foreground = in.byte() % 16;
        for (bbs::ScreenConsole* console : {&screen_console, &screen_items_console}) {
          bbs::set_text_colour(*console, foreground);
          if (kind & 0x80) bbs::clear_screen(*console);
        }
      } else {
        texts.push_back(in.text(200));
        items.push_back(std::string_view(texts.back()));
      }
    }
    write_items(screen_console, items);
    write_items(stream_console, items);
    write_items(plain_console, items);
    write_items_one_by_one(screen_items_console, items);
    write_items_one_by_one(stream_items_console, items);
    write_items_one_by_one(plain_items_console, items);
    check_cursor(screen);
  }
  for (bbs::Console* console : std::initializer_list<bbs::Console*>{
           &screen_console, &stream_console, &plain_console, &screen_items_console,
           &stream_items_console, &plain_items_console})
    console->finish();
  FUZZ_CHECK(screen_terminal.written == screen_items_terminal.written);
  FUZZ_CHECK(stream_terminal.written == stream_items_terminal.written);
  FUZZ_CHECK(plain_terminal.written == plain_items_terminal.written);
  for (int c = 0; c < Screen::kColumns; ++c) {
    const bbs::Cell& cell = screen.cell(Screen::kRows - 1, c);
    FUZZ_CHECK(cell.byte == ' ' && cell.foreground == 7 && cell.background == 0);
  }
  check_terminal_bytes(screen_terminal.written);
  check_stream_bytes(stream_terminal.written);
}

// Record lines of fixed texts around a record's own, through every sink,
// against their items one at a time; the redirected console once with the
// room its terminal lends.
void write_record_lines(bbs::fuzzing::Input& in) {
  std::vector<std::string> fixed;
  int before = in.byte() % 3;
  int after = in.byte() % 3;
  for (int i = 0; i < before + after; ++i) fixed.push_back(in.text(40));
  auto view = [&](int i) { return std::string_view(fixed[i]); };
  bbs::RecordLine line = before == 0   ? bbs::RecordLine({}, {})
                         : before == 1 ? bbs::RecordLine({view(0)}, {})
                                       : bbs::RecordLine({view(0), view(1)}, {});
  if (after > 0) {
    std::initializer_list<std::string_view> tail =
        after == 1 ? std::initializer_list<std::string_view>{view(before)}
                   : std::initializer_list<std::string_view>{view(before), view(before + 1)};
    line = before == 0   ? bbs::RecordLine({}, tail)
           : before == 1 ? bbs::RecordLine({view(0)}, tail)
                         : bbs::RecordLine({view(0), view(1)}, tail);
  }
  bbs::testing::FakeTerminal outs[6];
  outs[1].gathers = true;
  outs[4].is_terminal = true;
  outs[5].is_terminal = true;
  bbs::StreamConsole stream(outs[0]), stream_in_room(outs[1]), stream_items(outs[2]);
  bbs::PlainConsole plain(outs[3]);
  bbs::testing::FakeTerminal plain_items_out;
  bbs::PlainConsole plain_items(plain_items_out);
  bbs::ScreenConsole screen(outs[4], bbs::ConsoleOptions{true});
  bbs::ScreenConsole screen_items(outs[5], bbs::ConsoleOptions{true});
  for (int n = 0; !in.empty() && n < 200; ++n) {
    std::string text = in.text(100);
    std::vector<Item> items;
    for (int i = 0; i < before; ++i) items.push_back(view(i));
    items.push_back(std::string_view(text));
    for (int i = 0; i < after; ++i) items.push_back(view(before + i));
    for (bbs::Console* console :
         std::initializer_list<bbs::Console*>{&stream, &stream_in_room, &plain, &screen})
      line.write(*console, text);
    for (bbs::Console* console :
         std::initializer_list<bbs::Console*>{&stream_items, &plain_items, &screen_items})
      write_items_one_by_one(*console, items);
  }
  for (bbs::Console* console : std::initializer_list<bbs::Console*>{
           &stream, &stream_in_room, &stream_items, &plain, &plain_items, &screen, &screen_items})
    console->finish();
  FUZZ_CHECK(outs[0].written == outs[2].written);
  FUZZ_CHECK(outs[1].written == outs[2].written);
  FUZZ_CHECK(outs[3].written == plain_items_out.written);
  FUZZ_CHECK(outs[4].written == outs[5].written);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  bbs::fuzzing::Input in(data, size);
  std::uint8_t flags = in.byte();
  // Where the terminal says its cursor is, 0-based; a terminal larger than
  // the screen, or a garbled reply, can say anything.
  int row = static_cast<int>(in.byte()) - 8;
  int column = static_cast<int>(in.byte()) - 8;
  if (flags & 1) {
    feed_model(in.rest(), row, column);
  } else if (flags & 8) {
    write_record_lines(in);
  } else {
    write_lines(in, flags & 2, flags & 4, row, column);
  }
  return 0;
}
