#include "terminal_renderer.h"

#include <string>

#include "cp437.h"

namespace bbs {

namespace {

// The ANSI colour index of each of the PC palette's first eight colours.
constexpr int kAnsiOfPc[8] = {0, 4, 2, 6, 1, 5, 3, 7};

std::string sgr(int foreground, int background) {
  int fg = (foreground < 8 ? 30 : 90) + kAnsiOfPc[foreground & 7];
  int bg = (background < 8 ? 40 : 100) + kAnsiOfPc[background & 7];
  return "\x1b[0;" + std::to_string(fg) + ";" + std::to_string(bg) + "m";
}

// Row and column 0-based, of the terminal.
std::string cursor_to(int row, int column) {
  return "\x1b[" + std::to_string(row + 1) + ";" + std::to_string(column + 1) + "H";
}

class TerminalRenderer : public ScreenRenderer {
 public:
  TerminalRenderer(const Screen& screen, Terminal& terminal, ConsoleOptions options,
                   const ScreenPlacement& placement)
      : screen_(screen),
        terminal_(terminal),
        options_(options),
        utf8_(terminal.utf8()),
        placement_(placement) {}

  void cell_changed(int row, int column) override {
    int at = placement_.terminal_row(row);
    if (at < 0 || !placement_.shows_column(column)) {
      forget_cursor();
      return;
    }
    const Cell& cell = screen_.cell(row, column);
    if (at != row_ || column != column_) out_ += cursor_to(at, column);
    colour(cell.foreground, cell.background);
    out_ += glyph(cell.byte);
    row_ = at;
    // After the terminal's last column its own wrap state is its business:
    // the next cell is always placed explicitly.
    column_ = placement_.shows_column(column + 1) ? column + 1 : -1;
  }

  void window_scrolled() override {
    if (!placement_.shows_window_bottom()) {
      // The window's last row is not on the terminal: the part shown moves
      // to it when the line is drawn.
      redraw_pending_ = true;
      return;
    }
    if (!region_set_) {
      out_ += region();
      region_set_ = true;
      arm_cleanup();
    }
    colour(screen_.foreground(), screen_.background());
    out_ += cursor_to(placement_.window_rows().end - 1, 0);
    out_ += "\n";
    forget_cursor();
  }

  void window_cleared() override {
    colour(screen_.foreground(), screen_.background());
    std::string blanks(placement_.shown_columns(), ' ');
    // On a wider terminal the rest of each row goes too: no old text is
    // left beside the window.
    if (placement_.terminal_columns > Screen::kColumns) blanks += "\x1b[K";
    TerminalRows window = placement_.window_rows();
    for (int at = window.first; at < window.end; ++at) {
      out_ += cursor_to(at, 0);
      out_ += blanks;
    }
    forget_cursor();
  }

  void bell() override { out_ += "\a"; }

  void flush() override {
    if (placement_.follow(screen_.cursor_row()) || redraw_pending_) redraw();
    TerminalPlace cursor = placement_.cursor_place(screen_.cursor_row(), screen_.cursor_column());
    if (cursor.row != row_ || cursor.column != column_)
      out_ += cursor_to(cursor.row, cursor.column);
    row_ = cursor.row;
    column_ = cursor.column;
    terminal_.write(out_);
    out_.clear();
    arm_resume();
  }

  void finish() override {
    if (region_set_) out_ += "\x1b[r";
    if (options_.colour && colour_set_) out_ += "\x1b[0m";
    forget_cursor();
    flush();
    terminal_.flush();
    terminal_.set_interrupt_cleanup({});
    terminal_.set_resume({});
    resume_.clear();
  }

 private:
  // After output whose end the terminal decides (a scroll, a row of blanks,
  // a cell it does not show), the next cell is placed explicitly.
  void forget_cursor() {
    row_ = -1;
    column_ = -1;
  }

  void colour(int foreground, int background) {
    if (!options_.colour) return;
    if (colour_set_ && foreground == foreground_ && background == background_) return;
    out_ += sgr(foreground, background);
    foreground_ = foreground;
    background_ = background;
    if (!colour_set_) {
      colour_set_ = true;
      arm_cleanup();
    }
  }

  std::string glyph(std::uint8_t byte) const {
    return utf8_ ? cp437_utf8(byte) : std::string(1, cp437_ascii_fallback(byte));
  }

  // Draws every terminal row afresh from the model, after the part of the
  // window that a short terminal shows has moved.
  void redraw() {
    TerminalRows window = placement_.window_rows();
    for (int at = window.first; at < window.end; ++at) {
      int row = placement_.screen_row(at);
      out_ += cursor_to(at, 0);
      for (int column = 0; column < placement_.shown_columns(); ++column) {
        const Cell& cell = screen_.cell(row, column);
        colour(cell.foreground, cell.background);
        out_ += glyph(cell.byte);
      }
    }
    redraw_pending_ = false;
    forget_cursor();
  }

  // What an interrupted run must undo: the scroll region (the cursor saved
  // around it, since setting a region homes the cursor) and the colours.
  void arm_cleanup() {
    std::string undo;
    if (region_set_)
      undo +=
          "\x1b"
          "7\x1b[r\x1b"
          "8";
    if (colour_set_) undo += "\x1b[0m";
    terminal_.set_interrupt_cleanup(undo);
  }

  // The scroll region: the window's rows that the terminal shows.
  std::string region() const {
    TerminalRows window = placement_.window_rows();
    return "\x1b[" + std::to_string(window.first + 1) + ";" + std::to_string(window.end) + "r";
  }

  // What a run continued after a stop applies again: the scroll region, the
  // cursor where the program left it and the colour in use.
  void arm_resume() {
    if (!region_set_ && !colour_set_) return;
    std::string redo;
    if (region_set_) redo += region();
    redo += cursor_to(row_, column_);
    if (colour_set_) redo += sgr(foreground_, background_);
    if (redo == resume_) return;
    resume_ = redo;
    terminal_.set_resume(redo);
  }

  const Screen& screen_;
  Terminal& terminal_;
  ConsoleOptions options_;
  bool utf8_;
  ScreenPlacement placement_;
  std::string out_;
  int row_ = -1;  // the terminal row where its cursor is known to be; -1: unknown
  int column_ = -1;
  bool region_set_ = false;
  bool colour_set_ = false;
  bool redraw_pending_ = false;
  std::string resume_;
  int foreground_ = 7;
  int background_ = 0;
};

}  // namespace

std::unique_ptr<ScreenRenderer> make_terminal_renderer(const Screen& screen, Terminal& terminal,
                                                       ConsoleOptions options,
                                                       const ScreenPlacement& placement) {
  return std::make_unique<TerminalRenderer>(screen, terminal, options, placement);
}

}  // namespace bbs
