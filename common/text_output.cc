#include "text_output.h"

#include <string>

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

}  // namespace

void write_items(LineSink& sink, std::initializer_list<Item> items) {
  int width = sink.width();  // a sink's width never changes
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

void write_line(LineSink& sink, std::initializer_list<Item> items) {
  write_items(sink, items);
  sink.end_line();
}

}  // namespace bbs
