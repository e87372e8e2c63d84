#include "cell_renderer.h"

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
    if (!placement_.shows_window_bottom()) {
      // The window's last row is not on the console: the part shown moves
      // to it when the line is drawn.
      redraw_pending_ = true;
      return;
    }
    put_run();
    TerminalRows window = placement_.window_rows();
    device_.scroll_up(window.first, window.end - 1, current_attribute());
  }

  void window_cleared() override {
    put_run();
    TerminalRows window = placement_.window_rows();
    for (int at = window.first; at < window.end; ++at) {
      device_.blank(at, 0, placement_.shown_columns(), current_attribute());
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
    TerminalPlace cursor = placement_.cursor_place(screen_.cursor_row(), screen_.cursor_column());
    device_.settle(cursor.row, cursor.column, colour);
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
    TerminalRows window = placement_.window_rows();
    for (int at = window.first; at < window.end; ++at) {
      int row = placement_.screen_row(at);
      for (int column = 0; column < placement_.shown_columns(); ++column) {
        put(at, column, screen_.cell(row, column));
      }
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
