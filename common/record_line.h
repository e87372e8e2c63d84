// A line that a scan writes for every record: fixed texts around one that
// changes with the record (a user's name). What write_line must know of the
// fixed texts is learnt once, so that a record's line costs little more
// than the copy of its bytes; it is shown exactly as write_line shows the
// items.
#pragma once

#include <cstddef>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "fast_scan.h"
#include "text_output.h"

namespace bbs {

// A record's own text, tested once for control codes for all the lines of
// its record (the progress line, a request on the screen, a batch line).
struct RecordText {
  explicit RecordText(std::string_view text) : text(text), plain(!holds_control_character(text)) {}
  std::string_view text;
  bool plain;  // no byte below 32
};

class RecordLine {
 public:
  // The texts before and after the record's own, which must outlive the
  // line (a scan's constants and its half-day tag).
  RecordLine(std::initializer_list<std::string_view> before,
             std::initializer_list<std::string_view> after);

  // The line with `text` between the fixed texts, then its end.
  void write(LineSink& sink, const RecordText& text) const;
  void write(LineSink& sink, std::string_view text) const { write(sink, RecordText(text)); }

 private:
  // The line's bytes at `line`.
  void form(char* line, std::string_view text) const;
  void write_formed(LineSink& sink, std::string_view text, std::size_t size, std::size_t plain,
                    bool whole) const;

  // The items, the record's text at `slot_`: the line as write_line takes it.
  std::vector<Item> items_;
  std::size_t slot_ = 0;
  std::string before_;            // the texts before, joined
  std::string after_;             // the texts after, joined
  std::size_t before_plain_ = 0;  // plain_length of before_
  std::size_t after_plain_ = 0;   // plain_length of after_
  // Every fixed text that comes before the line's last holds no control
  // code: with the record's text plain too (when it is not the last), the
  // line is shown as one piece on a sink of any width.
  bool fixed_plain_ = false;
};

}  // namespace bbs
