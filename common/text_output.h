// Lines of items, as every write of both programs is made: texts, numbers and
// zone advances joined with nothing between them, then a line end. The same
// rules serve the console and the text files; a LineSink is either.
#pragma once

#include <cstddef>
#include <initializer_list>
#include <span>
#include <string_view>
#include <variant>

namespace bbs {

// Moves to the start of the next 14-column print zone.
struct ZoneAdvance {};

// A number, written as its number_item_text.
struct NumberItem {
  float value;
};

using Item = std::variant<std::string_view, NumberItem, ZoneAdvance>;

constexpr int kPrintZoneWidth = 14;

// A destination of lines.
class LineSink {
 public:
  virtual ~LineSink() = default;
  // The current column, counted from 0.
  virtual int column() const = 0;
  // 80 on the console; 0 for a text file, which has no width.
  virtual int width() const = 0;
  // The bytes of one item, which the sink shows or stores by its own rules.
  virtual void write_text(std::string_view bytes) = 0;
  virtual void end_line() = 0;
  // The bytes of a whole line given at once, then its end: a sink may take
  // both in one step, as long as it shows them as the two calls would. The
  // first `plain` bytes are known to hold no byte below 32 (0: not known).
  virtual void write_text_and_end_line(std::string_view bytes, std::size_t plain) {
    (void)plain;
    write_text(bytes);
    end_line();
  }
  // Room at the end of the sink's output for a line of `size` bytes and its
  // line end, where a record's line is formed in place and then ended by
  // commit_line. Null when the sink has none, or when the line would
  // not fit what is left of the row.
  virtual char* reserve_line(std::size_t size) {
    (void)size;
    return nullptr;
  }
  // Shows the `size` bytes formed at `line`, the sink's reserve_line, as
  // write_text_and_end_line would.
  virtual void commit_line(char* line, std::size_t size, std::size_t plain) {
    write_text_and_end_line(std::string_view(line, size), plain);
  }
};

void write_line(LineSink& sink, std::initializer_list<Item> items);
// The same, of items held elsewhere.
void write_line_items(LineSink& sink, std::span<const Item> items);

// The items of a line whose end comes later (after a key press).
void write_items(LineSink& sink, std::initializer_list<Item> items);

}  // namespace bbs
