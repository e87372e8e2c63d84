// Where the 80x25 screen lies on a terminal of any size, fixed once when the
// run starts from the terminal's size and the cursor's place.
#pragma once

#include <optional>

#include "platform.h"

namespace bbs {

// A place on the terminal, 0-based.
struct TerminalPlace {
  int row = 0;
  int column = 0;
};

// Terminal rows first to end - 1 (0-based).
struct TerminalRows {
  int first = 0;
  int end = 0;
};

// Screen row r (0-based) is terminal row r + row_offset (0-based); screen
// rows and columns that fall outside the terminal are not shown.
struct ScreenPlacement {
  int row_offset = 0;
  int terminal_rows = 25;
  int terminal_columns = 80;
  // Where the screen's cursor starts, 0-based, row 25 (index 24) allowed.
  int start_row = 23;
  int start_column = 0;

  // The terminal row (0-based) of a screen row, or -1 when it is not shown.
  int terminal_row(int screen_row) const;
  // The screen row (0-based) at a terminal row.
  int screen_row(int terminal_row) const { return terminal_row - row_offset; }
  bool shows_column(int column) const { return column < terminal_columns; }
  // How many of the screen's columns the terminal shows, from the first.
  int shown_columns() const;
  // The terminal rows that show the window (the rows that scroll).
  TerminalRows window_rows() const;
  // Whether the window's last row, where the window scrolls, is shown.
  bool shows_window_bottom() const;
  // Where the terminal's cursor stands for the screen's cursor: on the same
  // place, or as near as the terminal shows (the first window row shown, the
  // terminal's last column).
  TerminalPlace cursor_place(int screen_row, int screen_column) const;
  // On a terminal shorter than the window, moves the part shown so that the
  // window row is in it; whether it moved. Taller terminals show all rows.
  bool follow(int screen_row);
};

// On a terminal of 25 rows or more the window is the 24 rows ending with the
// cursor's row, or the top 24 rows when the cursor is higher; the row below
// plays row 25. A cursor on the last row stands on row 25. On a shorter
// terminal the window's lowest rows fill it at first (the cursor keeps its
// row), the part shown then follows the cursor, and row 25 has no place. A
// cursor that is not known stands at the start of the row above the last.
ScreenPlacement place_screen(TerminalSize size, std::optional<CursorPosition> cursor);

}  // namespace bbs
