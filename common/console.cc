#include "console.h"

#include <string>

#include "cp437.h"

namespace bbs {

namespace {

constexpr std::uint8_t kLineFeed = 10;
constexpr std::uint8_t kReturn = 13;
constexpr std::string_view kCrLf = "\r\n";

// The ANSI colour index of each of the PC palette's first eight colours.
constexpr int kAnsiOfPc[8] = {0, 4, 2, 6, 1, 5, 3, 7};

std::string sgr(int foreground, int background) {
  int fg = (foreground < 8 ? 30 : 90) + kAnsiOfPc[foreground & 7];
  int bg = (background < 8 ? 40 : 100) + kAnsiOfPc[background & 7];
  return "\x1b[0;" + std::to_string(fg) + ";" + std::to_string(bg) + "m";
}

std::string cursor_to(int row, int column) {
  return "\x1b[" + std::to_string(row + 1) + ";" + std::to_string(column + 1) + "H";
}

}  // namespace

// --- redirected standard output -------------------------------------------

void StreamConsole::write_text(std::string_view bytes) {
  // Runs of plain bytes go on in one piece: a scan writes a line per record.
  std::size_t start = 0;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    auto byte = static_cast<std::uint8_t>(bytes[i]);
    if (byte == kLineFeed || byte == kReturn) {
      pending_.append(bytes.data() + start, i - start);
      pending_ += kCrLf;
      column_ = 0;
      start = i + 1;
    } else if (byte >= 32) {
      ++column_;
    }
  }
  pending_.append(bytes.data() + start, bytes.size() - start);
}

void StreamConsole::end_line() {
  pending_ += kCrLf;
  column_ = 0;
  out_.write(pending_);
  pending_.clear();
}

void StreamConsole::finish() {
  if (!pending_.empty()) out_.write(pending_);
  pending_.clear();
}

// --- the terminal ------------------------------------------------------------

// Draws the model's changes as escape sequences. Only sequences of its own
// and the glyphs of the cells reach the terminal: a host byte is never sent
// as it is. Rows 1 to 24 scroll inside a scroll region so that row 25 stays.
class ScreenConsole::Renderer : public ScreenObserver {
 public:
  Renderer(const Screen& screen, Terminal& terminal, ConsoleOptions options)
      : screen_(screen), terminal_(terminal), options_(options), utf8_(terminal.utf8()) {}

  void cell_changed(int row, int column) override {
    const Cell& cell = screen_.cell(row, column);
    if (row != row_ || column != column_) out_ += cursor_to(row, column);
    colour(cell.foreground, cell.background);
    if (utf8_) {
      out_ += cp437_utf8(cell.byte);
    } else {
      out_ += cp437_ascii_fallback(cell.byte);
    }
    row_ = row;
    // After the last column the terminal's own wrap state is its business:
    // the next cell is always placed explicitly.
    column_ = column + 1 < Screen::kColumns ? column + 1 : -1;
  }

  void window_scrolled() override {
    if (!region_set_) {
      out_ += "\x1b[1;" + std::to_string(Screen::kWindowRows) + "r";
      region_set_ = true;
    }
    colour(screen_.foreground(), screen_.background());
    out_ += cursor_to(Screen::kWindowRows - 1, 0);
    out_ += "\n";
    row_ = -1;
    column_ = -1;
  }

  void window_cleared() override {
    colour(screen_.foreground(), screen_.background());
    for (int r = 0; r < Screen::kWindowRows; ++r) {
      out_ += cursor_to(r, 0);
      out_ += options_.colour ? "\x1b[2K" : std::string(Screen::kColumns, ' ');
    }
    row_ = -1;
    column_ = -1;
  }

  void bell() override { out_ += "\a"; }

  // Sends what has gathered, the cursor placed where the model has it.
  void flush() {
    int row = screen_.cursor_row();
    int column = screen_.cursor_column();
    if (row != row_ || column != column_) out_ += cursor_to(row, column);
    row_ = row;
    column_ = column;
    terminal_.write(out_);
    out_.clear();
  }

  void finish() {
    if (region_set_) out_ += "\x1b[r";
    if (options_.colour && colour_set_) out_ += "\x1b[0m";
    row_ = -1;
    flush();
  }

 private:
  void colour(int foreground, int background) {
    if (!options_.colour) return;
    if (colour_set_ && foreground == foreground_ && background == background_) return;
    out_ += sgr(foreground, background);
    foreground_ = foreground;
    background_ = background;
    colour_set_ = true;
  }

  const Screen& screen_;
  Terminal& terminal_;
  ConsoleOptions options_;
  bool utf8_;
  std::string out_;
  int row_ = -1;  // where the terminal's cursor is known to be; -1: unknown
  int column_ = -1;
  bool region_set_ = false;
  bool colour_set_ = false;
  int foreground_ = 7;
  int background_ = 0;
};

ScreenConsole::ScreenConsole(Terminal& terminal, ConsoleOptions options)
    : terminal_(terminal), renderer_(std::make_unique<Renderer>(screen_, terminal, options)) {
  screen_.set_observer(renderer_.get());
  CursorPosition start{Screen::kWindowRows, 1};
  if (auto reported = terminal_.cursor_position()) start = *reported;
  screen_.start_at(start.row - 1, start.column - 1);
  renderer_->flush();
}

ScreenConsole::~ScreenConsole() { screen_.set_observer(nullptr); }

void ScreenConsole::write_text(std::string_view bytes) {
  for (char c : bytes) screen_.write(static_cast<std::uint8_t>(c));
}

void ScreenConsole::end_line() {
  screen_.line_end();
  renderer_->flush();
}

void ScreenConsole::set_colour(int foreground, int background) {
  screen_.set_colour(foreground, background);
}

void ScreenConsole::clear() {
  screen_.clear();
  renderer_->flush();
}

void ScreenConsole::finish() { renderer_->finish(); }

std::unique_ptr<Console> make_console(Terminal& terminal, ConsoleOptions options) {
  if (terminal.output_is_terminal()) return std::make_unique<ScreenConsole>(terminal, options);
  return std::make_unique<StreamConsole>(terminal);
}

void set_text_colour(Console& console, int foreground) { console.set_colour(foreground, 0); }

void clear_screen(Console& console) { console.clear(); }

}  // namespace bbs
