/*
 * Turns the terminal's size and cursor into a row offset and a starting cursor, then maps screen
 * places onto terminal places through that offset. After place_screen(), follow() is the one
 * method here that changes the offset, so rows worked out before a move no longer hold after it.
 */
#include "screen_placement.h"

#include <algorithm>

#include "screen.h"

namespace bbs {

int ScreenPlacement::terminal_row(int screen_row) const {
  int row = screen_row + row_offset;
  return row >= 0 && row < terminal_rows ? row : -1;
}

int ScreenPlacement::shown_columns() const {
  return std::min(Screen::kColumns, terminal_columns);
}

TerminalRows ScreenPlacement::window_rows() const {
  return TerminalRows{std::max(0, row_offset),
                      std::min(terminal_rows, row_offset + Screen::kWindowRows)};
}

bool ScreenPlacement::shows_window_bottom() const {
  return terminal_row(Screen::kWindowRows - 1) >= 0;
}

TerminalPlace ScreenPlacement::cursor_place(int screen_row, int screen_column) const {
  int row = terminal_row(screen_row);
  if (row < 0) row = window_rows().first;
  return TerminalPlace{row, std::min(screen_column, terminal_columns - 1)};
}

bool ScreenPlacement::follow(int screen_row) {
  int row = screen_row + row_offset;
  // The smallest shift that brings the row in: with 20 rows and offset 0, screen row 21 gives 19 -
  // 21 = -2.
  int moved = row < 0 ? -row : row >= terminal_rows ? terminal_rows - 1 - row : 0;
  row_offset += moved;
  return moved != 0;
}

ScreenPlacement place_screen(TerminalSize size, std::optional<CursorPosition> cursor) {
  ScreenPlacement placement;
  placement.terminal_rows = std::max(1, size.rows);
  placement.terminal_columns = std::max(1, size.columns);
  int rows = placement.terminal_rows;
  CursorPosition at = cursor.value_or(CursorPosition{std::max(1, rows - 1), 1});
  int row = std::clamp(at.row, 1, rows) - 1;  // 0-based from here on
  if (rows >= Screen::kRows) {
    // On 40 rows, a cursor on row 30 gives 29 - 23 = 6; on row 40 it gives 16, held to 15 so that
    // row 25 still fits.
    placement.row_offset = std::clamp(row - (Screen::kWindowRows - 1), 0, rows - Screen::kRows);
  } else {
    placement.row_offset = rows - Screen::kWindowRows;
  }
  placement.start_row = std::clamp(row - placement.row_offset, 0, Screen::kRows - 1);
  placement.start_column = std::clamp(at.column, 1, Screen::kColumns) - 1;
  return placement;
}

}  // namespace bbs
