/*
 * Turns a stream of text, UTF-8 and escape sequences into calls on a console device. Each byte
 * passes through a small state machine; glyphs gather into a run, while control bytes and finished
 * sequences put that run out before they act. Parser state, cursor and colour outlive a write, so
 * a sequence or character may be split between two writes.
 */
#include "win32_console.h"

#include <algorithm>
#include <vector>

namespace bbs {

namespace {

// The ANSI colour order (red first) against the PC's (blue first).
constexpr int kPcOfAnsi[8] = {0, 4, 2, 6, 1, 5, 3, 7};
constexpr char16_t kReplacement = 0xFFFD;

}  // namespace

int pc_colour_of_sgr(int code) {
  if (code >= 30 && code <= 37) return kPcOfAnsi[code - 30];
  // The bright codes take the upper eight colours: 94 gives 8 + kPcOfAnsi[4] = 9.
  if (code >= 90 && code <= 97) return 8 + kPcOfAnsi[code - 90];
  if (code >= 40 && code <= 47) return kPcOfAnsi[code - 40];
  if (code >= 100 && code <= 107) return 8 + kPcOfAnsi[code - 100];
  return -1;
}

// Members are initialised in declaration order, so rows_ and columns_ are already at least 1 when
// the clamps and bottom_ use them.
EscapeInterpreter::EscapeInterpreter(ConsoleDevice& device, int rows, int columns, int row,
                                     int column)
    : device_(device),
      rows_(std::max(rows, 1)),
      columns_(std::max(columns, 1)),
      row_(std::clamp(row, 0, rows_ - 1)),
      column_(std::clamp(column, 0, columns_ - 1)),
      bottom_(rows_ - 1) {}

void EscapeInterpreter::write(std::string_view bytes) {
  for (char c : bytes) byte(static_cast<std::uint8_t>(c));
  put_run();
  device_.settle(row_, std::min(column_, columns_ - 1), attribute_);
}

void EscapeInterpreter::byte(std::uint8_t b) {
  switch (state_) {
    case State::Text:
      if (b == 0x1b) {
        state_ = State::Escape;
      } else {
        text_byte(b);
      }
      return;
    case State::Escape:
      if (b == '[') {
        state_ = State::Sequence;
        parameters_.clear();
      } else {
        state_ = State::Text;  // no other escape is ever written
      }
      return;
    case State::Sequence:
      if (b >= 0x40 && b <= 0x7e) {
        state_ = State::Text;
        put_run();
        sequence(static_cast<char>(b));
      } else {
        parameters_ += static_cast<char>(b);
      }
      return;
  }
}

// Decodes UTF-8 across calls: E2 94 80 starts with 0x02, grows to 0x94 and ends as the glyph
// 0x2500.
void EscapeInterpreter::text_byte(std::uint8_t b) {
  if (continuation_ > 0) {
    if ((b & 0xc0) == 0x80) {
      code_point_ = (code_point_ << 6) | (b & 0x3f);
      // A code point above 0xffff does not fit one char16_t, so it becomes a single replacement
      // glyph in one column.
      if (--continuation_ == 0)
        glyph(code_point_ <= 0xffff ? static_cast<char16_t>(code_point_) : kReplacement);
      return;
    }
    // The character broke off early: it shows as one replacement, and the byte that interrupted it
    // is still handled below.
    continuation_ = 0;
    glyph(kReplacement);
  }
  if (b < 0x20) {
    control(b);
  } else if (b < 0x80) {
    glyph(static_cast<char16_t>(b));
  } else if ((b & 0xe0) == 0xc0) {
    code_point_ = b & 0x1f;
    continuation_ = 1;
  } else if ((b & 0xf0) == 0xe0) {
    code_point_ = b & 0x0f;
    continuation_ = 2;
  } else if ((b & 0xf8) == 0xf0) {
    code_point_ = b & 0x07;
    continuation_ = 3;
  } else {
    glyph(kReplacement);
  }
}

void EscapeInterpreter::glyph(char16_t g) {
  // Wrapping waits for the next glyph, so a line that exactly fills the row and then ends in a
  // line feed leaves no empty row. The run goes out before the row changes.
  if (past_end_) {
    put_run();
    column_ = 0;
    line_feed();
  }
  if (run_.empty()) run_column_ = column_;
  run_ += g;
  if (column_ + 1 < columns_) {
    ++column_;
  } else {
    past_end_ = true;
  }
}

void EscapeInterpreter::control(std::uint8_t b) {
  put_run();
  switch (b) {
    case '\n':
      line_feed();
      break;
    case '\r':
      column_ = 0;
      past_end_ = false;
      break;
    case '\a':
      device_.bell();
      break;
    default:
      break;  // the renderer sends no other control code
  }
}

void EscapeInterpreter::line_feed() {
  past_end_ = false;
  // Only the region's bottom row scrolls; a cursor below the region moves down until the window's
  // last row and stays there.
  if (row_ == bottom_) {
    device_.scroll_up(top_, bottom_, attribute_);
  } else if (row_ + 1 < rows_) {
    ++row_;
  }
}

// Finds a field by skipping semicolons: in "5;12" index 1 starts at offset 2 and gives 12. A
// missing, empty or non-numeric field gives the fallback.
int EscapeInterpreter::parameter(std::size_t index, int fallback) const {
  std::size_t start = 0;
  for (std::size_t i = 0; i < index; ++i) {
    start = parameters_.find(';', start);
    if (start == std::string::npos) return fallback;
    ++start;
  }
  int value = 0;
  bool any = false;
  for (std::size_t i = start; i < parameters_.size() && parameters_[i] != ';'; ++i) {
    if (parameters_[i] < '0' || parameters_[i] > '9') return fallback;
    value = value * 10 + (parameters_[i] - '0');
    any = true;
  }
  return any ? value : fallback;
}

void EscapeInterpreter::sequence(char final_byte) {
  switch (final_byte) {
    case 'H':
    case 'f':
      row_ = std::clamp(parameter(0, 1) - 1, 0, rows_ - 1);
      column_ = std::clamp(parameter(1, 1) - 1, 0, columns_ - 1);
      past_end_ = false;
      break;
    case 'm':
      select_rendition();
      break;
    case 'K': {
      int mode = parameter(0, 0);
      // With 80 columns and the cursor at column 10, mode 0 blanks 70 cells and mode 1 blanks 11,
      // the cursor's own included; other modes blank the row.
      int from = mode == 0 ? column_ : 0;
      int to = mode == 1 ? column_ + 1 : columns_;
      device_.blank(row_, from, to - from, attribute_);
      break;
    }
    case 'r': {
      int top = parameter(0, 1) - 1;
      int bottom = parameter(1, rows_) - 1;
      // A region outside the window or under two rows high falls back to the whole window.
      if (top < 0 || bottom >= rows_ || top >= bottom) top = 0, bottom = rows_ - 1;
      top_ = top;
      bottom_ = bottom;
      row_ = 0;
      column_ = 0;
      past_end_ = false;
      break;
    }
    default:
      break;
  }
}

void EscapeInterpreter::select_rendition() {
  int foreground = attribute_ & 0x0f;
  int background = (attribute_ >> 4) & 0x0f;
  // A bare ESC[m still counts as one code, which reads as 0 and resets both colours.
  std::size_t count = 1 + std::count(parameters_.begin(), parameters_.end(), ';');
  for (std::size_t i = 0; i < count; ++i) {
    int code = parameter(i, 0);
    int colour = pc_colour_of_sgr(code);
    if (code == 0) {
      foreground = 7;
      background = 0;
    } else if (code == 39) {
      foreground = 7;
    } else if (code == 49) {
      background = 0;
    } else if (colour >= 0 && ((code >= 30 && code <= 37) || (code >= 90 && code <= 97))) {
      foreground = colour;
    } else if (colour >= 0) {
      background = colour;
    }
  }
  // For "33;44" the foreground is 6 and the background 1, packed as 22.
  attribute_ = static_cast<std::uint16_t>(foreground | (background << 4));
}

// Draws with the current row_ and attribute_, so callers must flush before changing either.
void EscapeInterpreter::put_run() {
  if (run_.empty()) return;
  device_.put_glyphs(row_, run_column_, run_, attribute_);
  run_.clear();
}

}  // namespace bbs
