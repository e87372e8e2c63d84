#include "text_output.h"

#include <cstring>
#include <span>
#include <string>

#include "fast_scan.h"
#include "number_text.h"

namespace bbs {

namespace {

// An item that does not fit into what is left of the row starts a new one,
// unless the row is still empty.
void write_item(LineSink& sink, int width, std::string_view text) {
  if (width > 0 && !text.empty()) {
    int column = sink.column();
    if (column != 0 && static_cast<long>(text.size()) > width - column) sink.end_line();
  }
  sink.write_text(text);
}

void advance_zone(LineSink& sink) {
  int column = sink.column();
  int blanks = kPrintZoneWidth - column % kPrintZoneWidth;
  int width = sink.width();
  if (width > 0 && column + blanks + kPrintZoneWidth > width) {
    sink.end_line();
    return;
  }
  sink.write_text(std::string(blanks, ' '));
}

// A line of texts alone, most of them those of a scan, goes to the sink in
// one write when no item can fail to fit: all before the last hold no
// control code, which alone could move the column otherwise than a column
// a byte, and the whole stays within the row. The sink shows the joined
// text as it would the items one by one. False, and nothing written, for
// any other line. A line that ends here goes with its end.
bool write_joined(LineSink& sink, int width, std::span<const Item> items, bool ends) {
  char bytes[256];
  std::size_t size = 0;
  std::size_t last_start = 0;
  for (const Item& item : items) {
    const auto* text = std::get_if<std::string_view>(&item);
    if (text == nullptr || text->size() > sizeof bytes - size) return false;
    last_start = size;
    std::memcpy(bytes + size, text->data(), text->size());
    size += text->size();
  }
  std::string_view line(bytes, size);
  std::size_t plain = 0;
  if (width > 0) {
    long room = width - sink.column();
    if (static_cast<long>(size) > room) return false;
    plain = plain_length(line);
    if (plain < last_start) return false;
  }
  if (ends) {
    sink.write_text_and_end_line(line, plain);
  } else if (size != 0) {
    sink.write_text(line);
  }
  return true;
}

void write_items_one_by_one(LineSink& sink, int width, std::span<const Item> items) {
  for (const Item& item : items) {
    if (const auto* text = std::get_if<std::string_view>(&item)) {
      write_item(sink, width, *text);
    } else if (const auto* number = std::get_if<NumberItem>(&item)) {
      write_item(sink, width, number_item_text(number->value));
    } else {
      advance_zone(sink);
    }
  }
}

}  // namespace

void write_items(LineSink& sink, std::initializer_list<Item> items) {
  int width = sink.width();  // a sink's width never changes
  std::span<const Item> all(items.begin(), items.size());
  if (write_joined(sink, width, all, false)) return;
  write_items_one_by_one(sink, width, all);
}

void write_line(LineSink& sink, std::initializer_list<Item> items) {
  write_line_items(sink, std::span<const Item>(items.begin(), items.size()));
}

void write_line_items(LineSink& sink, std::span<const Item> items) {
  int width = sink.width();
  if (write_joined(sink, width, items, true)) return;
  write_items_one_by_one(sink, width, items);
  sink.end_line();
}

}  // namespace bbs
