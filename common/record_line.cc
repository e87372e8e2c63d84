#include "record_line.h"

#include <cstring>
#include <span>

#include "control_codes.h"

namespace bbs {

RecordLine::RecordLine(std::initializer_list<std::string_view> before,
                       std::initializer_list<std::string_view> after) {
  fixed_plain_ = true;
  for (std::string_view text : before) {
    items_.emplace_back(text);
    before_ += text;
    fixed_plain_ = fixed_plain_ && !holds_control_character(text);
  }
  slot_ = items_.size();
  items_.emplace_back(std::string_view());
  std::size_t n = 0;
  for (std::string_view text : after) {
    items_.emplace_back(text);
    after_ += text;
    if (++n < after.size()) fixed_plain_ = fixed_plain_ && !holds_control_character(text);
  }
  before_plain_ = plain_length(before_);
  after_plain_ = plain_length(after_);
}

void RecordLine::write(LineSink& sink, std::string_view text) const {
  std::size_t size = before_.size() + text.size() + after_.size();
  std::size_t text_plain = plain_length(text);
  int width = sink.width();
  bool joined = width <= 0 || (fixed_plain_ && (after_.empty() || text_plain == text.size()) &&
                               static_cast<long>(size) <= width - sink.column());
  char held[256];
  char* line = joined ? sink.line_room(size) : nullptr;
  if (line == nullptr && joined && size <= sizeof held) line = held;
  if (line == nullptr) {
    std::vector<Item> items = items_;
    items[slot_] = text;
    write_line_items(sink, items);
    return;
  }
  std::memcpy(line, before_.data(), before_.size());
  std::memcpy(line + before_.size(), text.data(), text.size());
  std::memcpy(line + before_.size() + text.size(), after_.data(), after_.size());
  std::size_t plain = before_plain_;
  if (plain == before_.size()) {
    plain += text_plain;
    if (text_plain == text.size()) plain += after_plain_;
  }
  if (line == held) {
    sink.write_text_and_end_line(std::string_view(line, size), plain);
  } else {
    sink.end_line_in_room(line, size, plain);
  }
}

}  // namespace bbs
