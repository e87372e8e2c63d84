// The console on a terminal that takes plain text only (TERM=dumb, or no
// TERM at all): the lines as they come, each byte shown by its glyph, and no
// escape sequence, so nothing is drawn that such a terminal would show as
// rubbish.
#pragma once

#include <string>

#include "console.h"
#include "control_codes.h"

namespace bbs {

class PlainConsole : public Console {
 public:
  explicit PlainConsole(Terminal& terminal) : terminal_(terminal), utf8_(terminal.utf8()) {}
  int column() const override { return column_; }
  int width() const override { return kConsoleColumns; }
  void write_text(std::string_view bytes) override;
  void end_line() override;
  void set_colour(int, int) override {}
  void clear() override {}
  void show() override;
  void finish() override { show(); }

 private:
  void glyph(std::uint8_t byte);
  void tab();
  void new_row();

  Terminal& terminal_;
  bool utf8_;
  std::string pending_;
  int column_ = 0;
  // A code 30 came last: the line end goes back to the start of this row
  // instead, so that the next line covers it, as on the screen.
  bool back_up_ = false;
};

}  // namespace bbs
