#include "plain_console.h"

#include "cp437.h"

namespace bbs {

void PlainConsole::write_text(std::string_view bytes) {
  for (char c : bytes) {
    auto byte = static_cast<std::uint8_t>(c);
    back_up_ = false;
    switch (byte) {
      case kBell:
        pending_ += '\a';
        break;
      case kLineFeed:
      case kReturn:
        new_row();
        break;
      case kTab:
        do {
          glyph(' ');
        } while (column_ % kTabWidth != 0);
        break;
      case kCursorUp:
        back_up_ = true;
        break;
      // Moves and clearing that plain text cannot make are left out.
      case kHome:
      case kFormFeed:
      case kCursorRight:
      case kCursorLeft:
      case kCursorDown:
        break;
      default:
        glyph(byte);
    }
  }
}

void PlainConsole::glyph(std::uint8_t byte) {
  // A row full: the next glyph starts the next one.
  if (column_ == Screen::kColumns) new_row();
  pending_ += utf8_ ? cp437_utf8(byte) : std::string(1, cp437_ascii_fallback(byte));
  ++column_;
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
