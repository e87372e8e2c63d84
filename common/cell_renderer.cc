#include "cell_renderer.h"

#include <algorithm>
#include <string>

#include "cp437.h"

namespace bbs {

namespace {

// Grey on black: the colour of a console without colours, and the one it is
// left in at the end.
constexpr std::uint16_t kPlainAttribute = 7;

class CellRenderer : public ScreenRenderer {
 public:
  CellRenderer(const Screen& screen, ConsoleDevice& device, ConsoleOptions options,
               const ScreenPlacement& placement)
      : screen_(screen), device_(device), options_(options), placement_(placement) {}

  void cell_changed(int row, int column) override {
    int at = placement_.terminal_row(row);
    if (at < 0 || !placement_.shows_column(column)) return;
    put(at, column, screen_.cell(row, column));
  }

  void window_scrolled() override {
    if (placement_.terminal_row(Screen::kWindowRows - 1) < 0) {
      // The window's last row is not on the console: the part shown moves
      // to it when the line is drawn.
      redraw_pending_ = true;
      return;
    }
    put_run();
    int top = std::max(0, placement_.row_offset);
    int bottom = std::min(placement_.terminal_rows, placement_.row_offset + Screen::kWindowRows);
    device_.scroll_up(top, bottom - 1, current_attribute());
  }

  void window_cleared() override {
    put_run();
    int columns = std::min(Screen::kColumns, placement_.terminal_columns);
    for (int r = 0; r < Screen::kWindowRows; ++r) {
      int at = placement_.terminal_row(r);
      if (at >= 0) device_.blank(at, 0, columns, current_attribute());
    }
  }

  void bell() override {
    put_run();
    device_.bell();
  }

  void flush() override { settle(current_attribute()); }
  void finish() override { settle(kPlainAttribute); }

 private:
  std::uint16_t attribute(int foreground, int background) const {
    if (!options_.colour) return kPlainAttribute;
    return static_cast<std::uint16_t>(foreground | (background << 4));
  }
  std::uint16_t current_attribute() const {
    return attribute(screen_.foreground(), screen_.background());
  }

  // Puts out what has gathered and the cursor where the model has it (or as
  // near as the console allows), to go on in the colour given.
  void settle(std::uint16_t colour) {
    if (placement_.follow(screen_.cursor_row()) || redraw_pending_) redraw();
    put_run();
    int row = placement_.terminal_row(screen_.cursor_row());
    if (row < 0) row = std::max(0, placement_.row_offset);
    int column = std::min(screen_.cursor_column(), placement_.terminal_columns - 1);
    device_.settle(row, column, colour);
  }

  // Cells that follow one another on a row in one colour go in one call.
  void put(int row, int column, const Cell& cell) {
    std::uint16_t colour = attribute(cell.foreground, cell.background);
    bool continues = !run_.empty() && row == run_row_ &&
                     column == run_column_ + static_cast<int>(run_.size()) &&
                     colour == run_attribute_;
    if (!continues) {
      put_run();
      run_row_ = row;
      run_column_ = column;
      run_attribute_ = colour;
    }
    run_ += static_cast<char16_t>(cp437_glyph(cell.byte));
  }

  void put_run() {
    if (run_.empty()) return;
    device_.put_glyphs(run_row_, run_column_, run_, run_attribute_);
    run_.clear();
  }

  // Draws every console row afresh from the model, after the part of the
  // window that a short console shows has moved.
  void redraw() {
    int columns = std::min(Screen::kColumns, placement_.terminal_columns);
    for (int at = 0; at < placement_.terminal_rows; ++at) {
      int row = at - placement_.row_offset;
      if (row < 0 || row >= Screen::kWindowRows) continue;
      for (int column = 0; column < columns; ++column) put(at, column, screen_.cell(row, column));
    }
    redraw_pending_ = false;
  }

  const Screen& screen_;
  ConsoleDevice& device_;
  ConsoleOptions options_;
  ScreenPlacement placement_;
  bool redraw_pending_ = false;
  std::u16string run_;
  int run_row_ = 0;
  int run_column_ = 0;
  std::uint16_t run_attribute_ = kPlainAttribute;
};

}  // namespace

std::unique_ptr<ScreenRenderer> make_cell_renderer(const Screen& screen, ConsoleDevice& device,
                                                   ConsoleOptions options,
                                                   const ScreenPlacement& placement) {
  return std::make_unique<CellRenderer>(screen, device, options, placement);
}

}  // namespace bbs
