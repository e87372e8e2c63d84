#include "record_line.h"

#include <algorithm>
#include <span>

#include "fast_scan.h"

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

namespace {

// A text of a line put at `to`; the place after it.
char* put_text(char* to, std::string_view text) {
  return std::copy(text.begin(), text.end(), to);
}

}  // namespace

void RecordLine::form(char* line, std::string_view text) const {
  put_text(put_text(put_text(line, before_), text), after_);
}

void RecordLine::write(LineSink& sink, const RecordText& record_text) const {
  std::string_view text = record_text.text;
  std::size_t size = before_.size() + text.size() + after_.size();
  // A scan's names hold no code: then the line goes whole wherever it fits,
  // since no item moves the column otherwise than a column a byte.
  if (fixed_plain_ && record_text.plain) {
    std::size_t plain = before_.size() + text.size() + after_plain_;
    if (char* line = sink.reserve_line(size)) {
      form(line, text);
      sink.commit_line(line, size, plain);
      return;
    }
    return write_formed(sink, text, size, plain, true);
  }
  std::size_t text_plain = plain_length(text);
  std::size_t plain = before_plain_;
  if (plain == before_.size()) {
    plain += text_plain;
    if (text_plain == text.size()) plain += after_plain_;
  }
  write_formed(sink, text, size, plain, fixed_plain_ && after_.empty());
}

// The line formed here and handed on whole, where the row takes it so;
// else item by item.
void RecordLine::write_formed(LineSink& sink, std::string_view text, std::size_t size,
                              std::size_t plain, bool whole) const {
  int width = sink.width();
  char line[256];
  if (size <= sizeof line &&
      (width <= 0 || (whole && static_cast<long>(size) <= width - sink.column()))) {
    form(line, text);
    sink.write_text_and_end_line(std::string_view(line, size), plain);
    return;
  }
  std::vector<Item> items = items_;
  items[slot_] = text;
  write_line_items(sink, items);
}

}  // namespace bbs
