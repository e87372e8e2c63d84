/*
 * Keeps the screen's cells and cursor up to date from a stream of bytes: write() sorts each byte
 * into a glyph, which show() stores in the current colours, or into a cursor action, a bell or a
 * clearing. The cursor is row_, column_ and pending_wrap_ together; while the wrap is pending,
 * column_ rests at 79 and column() reports 80. When an observer is set, it is told after cells_
 * holds the change. Scrolling and clearing stop short of row 25.
 */
#include "screen.h"

#include <algorithm>

namespace bbs {

void Screen::start_at(int row, int column) {
  row_ = std::clamp(row, 0, kRows - 1);
  column_ = std::clamp(column, 0, kColumns - 1);
  pending_wrap_ = false;
  if (row_ >= kWindowRows) {
    scroll();
    row_ = kWindowRows - 1;
  }
}

void Screen::write(std::uint8_t byte) {
  switch (console_action(byte)) {
    case ConsoleAction::kGlyph:
      show(byte);
      return;
    case ConsoleAction::kBell:
      ++bells_;
      if (observer_) observer_->bell();
      return;
    case ConsoleAction::kLineEnd:
      line_end();
      return;
    case ConsoleAction::kTab:
      move_to_column(std::min(kColumns, next_tab_stop(column())));
      return;
    case ConsoleAction::kHome:
      row_ = 0;
      move_to_column(0);
      return;
    case ConsoleAction::kClearWindow:
      clear();
      return;
    case ConsoleAction::kCursorRight:
      move_to_column(std::min(kColumns, column() + 1));
      return;
    case ConsoleAction::kCursorLeft:
      move_to_column(std::max(0, column() - 1));
      return;
    case ConsoleAction::kCursorUp:
      row_ = std::max(0, row_ - 1);
      return;
    case ConsoleAction::kCursorDown:
      row_ = std::min(kWindowRows - 1, row_ + 1);
      return;
  }
}

void Screen::show(std::uint8_t byte) {
  // The wrap left by an 80th glyph is carried out here, when another glyph comes, so 80 characters
  // and a line end move down one row, not two.
  if (pending_wrap_) {
    next_row();
    column_ = 0;
    pending_wrap_ = false;
  }
  cells_[row_][column_] =
      Cell{byte, static_cast<std::uint8_t>(foreground_), static_cast<std::uint8_t>(background_)};
  if (observer_) observer_->cell_changed(row_, column_);
  move_to_column(column_ + 1);
}

void Screen::line_end() {
  next_row();
  column_ = 0;
  pending_wrap_ = false;
}

void Screen::next_row() {
  if (row_ < kWindowRows - 1) {
    ++row_;
  } else {
    scroll();
  }
}

void Screen::scroll() {
  for (int r = 0; r + 1 < kWindowRows; ++r) cells_[r] = cells_[r + 1];
  cells_[kWindowRows - 1].fill(blank());
  if (observer_) observer_->window_scrolled();
}

void Screen::move_to_column(int column) {
  pending_wrap_ = wrap_pending(column);
  // Column 80 is kept as 79 with the flag set, so column_ stays a valid index into cells_.
  column_ = pending_wrap_ ? kColumns - 1 : column;
}

void Screen::set_colour(int foreground, int background) {
  foreground_ = foreground & 15;
  background_ = background & 15;
}

void Screen::clear() {
  for (int r = 0; r < kWindowRows; ++r) cells_[r].fill(blank());
  row_ = 0;
  column_ = 0;
  pending_wrap_ = false;
  if (observer_) observer_->window_cleared();
}

Cell Screen::blank() const {
  return Cell{' ', static_cast<std::uint8_t>(foreground_), static_cast<std::uint8_t>(background_)};
}

std::string Screen::row_text(int row) const {
  std::string text;
  for (const Cell& c : cells_[row]) text += static_cast<char>(c.byte);
  return text;
}

}  // namespace bbs
