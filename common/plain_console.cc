/*
 * Turns bytes into plain text gathered in pending_, while column_ follows where the next glyph
 * will land. Nothing reaches the terminal before show(), which end_line() calls last, so a line
 * goes out in one write.
 */
#include "plain_console.h"

#include "cp437.h"

namespace bbs {

void PlainConsole::write_text(std::string_view bytes) {
  for (char c : bytes) {
    auto byte = static_cast<std::uint8_t>(c);
    // Cleared for each byte, so a code 30 counts only when no other byte follows it before
    // end_line().
    back_up_ = false;
    switch (console_action(byte)) {
      case ConsoleAction::kGlyph:
        glyph(byte);
        break;
      case ConsoleAction::kBell:
        pending_ += '\a';
        break;
      case ConsoleAction::kLineEnd:
        new_row();
        break;
      case ConsoleAction::kTab:
        tab();
        break;
      case ConsoleAction::kCursorUp:
        back_up_ = true;
        break;
      // Moves and clearing that plain text cannot make are left out.
      case ConsoleAction::kHome:
      case ConsoleAction::kClearWindow:
      case ConsoleAction::kCursorRight:
      case ConsoleAction::kCursorLeft:
      case ConsoleAction::kCursorDown:
        break;
    }
  }
}

void PlainConsole::glyph(std::uint8_t byte) {
  // A full row wraps only when another glyph comes, so 80 glyphs and a line end give one new row,
  // not two.
  if (wrap_pending(column_)) new_row();
  pending_ += utf8_ ? cp437_utf8(byte) : std::string(1, cp437_ascii_fallback(byte));
  ++column_;
}

// Blanks up to the tab stop; on a full row they start the next one.
void PlainConsole::tab() {
  if (wrap_pending(column_)) new_row();
  // Taken before the loop, since glyph() moves column_.
  int stop = next_tab_stop(column_);
  while (column_ < stop) glyph(' ');
}

void PlainConsole::new_row() {
  pending_ += "\r\n";
  column_ = 0;
}

void PlainConsole::end_line() {
  if (back_up_) {
    pending_ += '\r';
    column_ = 0;
    back_up_ = false;
  } else {
    new_row();
  }
  show();
}

void PlainConsole::show() {
  if (pending_.empty()) return;
  terminal_.write(pending_);
  pending_.clear();
}

}  // namespace bbs
