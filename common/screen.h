// The model of the PC text screen: 80 columns by 25 rows, of which rows 1 to
// 24 form the text window. It is fed one byte at a time and applies the
// console rules (the pending wrap after column 80, scrolling, what each
// control code of control_codes.h does); sinks under it learn of each change
// through ScreenObserver.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "control_codes.h"

namespace bbs {

namespace testing {
struct ScreenPreset;
}  // namespace testing

struct Cell {
  std::uint8_t byte = ' ';
  std::uint8_t foreground = 7;
  std::uint8_t background = 0;
};

// Told of every change in the order the model makes it.
class ScreenObserver {
 public:
  virtual ~ScreenObserver() = default;
  virtual void cell_changed(int row, int column) = 0;
  // Rows 2 to 24 moved up one row and row 24 was filled with blanks.
  virtual void window_scrolled() = 0;
  virtual void window_cleared() = 0;
  virtual void bell() = 0;
};

class Screen {
 public:
  static constexpr int kColumns = kConsoleColumns;
  static constexpr int kRows = 25;
  static constexpr int kWindowRows = 24;

  void set_observer(ScreenObserver* observer) { observer_ = observer; }

  // Puts the cursor where the real screen had it (0-based). A cursor on row
  // 25 scrolls the window once and moves to row 24, keeping its column.
  void start_at(int row, int column);

  // One byte of a text item: shown as its glyph, or acting as a control code.
  void write(std::uint8_t byte);
  void line_end();
  void set_colour(int foreground, int background);
  void clear();

  int cursor_row() const { return row_; }
  int cursor_column() const { return column_; }
  bool pending_wrap() const { return pending_wrap_; }
  // The column that the item rule sees: 80 while the wrap is pending.
  int column() const { return pending_wrap_ ? kColumns : column_; }
  int foreground() const { return foreground_; }
  int background() const { return background_; }
  int bells() const { return bells_; }

  const Cell& cell(int row, int column) const { return cells_[row][column]; }
  // A row's bytes; row 25 (index 24) included.
  std::string row_text(int row) const;

 private:
  // What another program left on the screen, put there by the tests.
  friend struct testing::ScreenPreset;

  void show(std::uint8_t byte);
  void next_row();
  void scroll();
  // Moves to a column 0..80, where 80 is the pending wrap.
  void move_to_column(int column);
  Cell blank() const;

  std::array<std::array<Cell, kColumns>, kRows> cells_{};
  int row_ = 0;
  int column_ = 0;
  bool pending_wrap_ = false;
  int foreground_ = 7;
  int background_ = 0;
  int bells_ = 0;
  ScreenObserver* observer_ = nullptr;
};

}  // namespace bbs
