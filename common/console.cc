#include "console.h"

#include <cstring>
#include <string>

#include "cell_renderer.h"
#include "control_codes.h"
#include "fast_scan.h"
#include "screen_placement.h"
#include "terminal_renderer.h"

namespace bbs {

// --- redirected standard output -------------------------------------------

void StreamConsole::write_text(std::string_view bytes) {
  // A scan writes a line per record, most of them without a control code
  // or with one only at the end (the progress line's cursor-up): the bytes
  // before the first code go on as they are.
  std::size_t plain = plain_length(bytes);
  column_ += static_cast<int>(plain);
  std::size_t start = 0;
  for (std::size_t i = plain; i < bytes.size(); ++i) {
    auto byte = static_cast<std::uint8_t>(bytes[i]);
    if (ends_line(byte)) {
      pending_.append(bytes.data() + start, i - start);
      pending_ += kCrLf;
      column_ = 0;
      start = i + 1;
    } else if (!is_control_character(byte)) {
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

// A line with nothing held before it and no code 10 or 13 in it goes on in
// one write with its CR LF, without being held.
void StreamConsole::write_text_and_end_line(std::string_view bytes, std::size_t plain) {
  char line[256 + kCrLf.size()];
  bool alone = pending_.empty() && bytes.size() <= sizeof line - kCrLf.size();
  for (std::size_t i = plain; alone && i < bytes.size(); ++i)
    alone = !ends_line(static_cast<std::uint8_t>(bytes[i]));
  if (!alone) {
    write_text(bytes);
    end_line();
    return;
  }
  std::memcpy(line, bytes.data(), bytes.size());
  std::memcpy(line + bytes.size(), kCrLf.data(), kCrLf.size());
  out_.write(std::string_view(line, bytes.size() + kCrLf.size()));
  column_ = 0;
}

// A line is formed in the terminal's gathered output when nothing is held
// before it.
char* StreamConsole::reserve_line(std::size_t size) {
  if (gathered_ == nullptr || !pending_.empty() ||
      static_cast<long>(size) > Screen::kColumns - column_)
    return nullptr;
  std::size_t room = gathered_->capacity - static_cast<std::size_t>(*gathered_->length);
  if (size + kCrLf.size() > room) {
    out_.flush();
    room = gathered_->capacity - static_cast<std::size_t>(*gathered_->length);
    if (size + kCrLf.size() > room) return nullptr;
  }
  return gathered_->bytes + *gathered_->length;
}

void StreamConsole::commit_line(char* line, std::size_t size, std::size_t plain) {
  for (std::size_t i = plain; i < size; ++i) {
    if (ends_line(static_cast<std::uint8_t>(line[i]))) {
      // Held apart first: the line's ends go where the room was.
      std::string bytes(line, size);
      write_text(bytes);
      end_line();
      return;
    }
  }
  std::memcpy(line + size, kCrLf.data(), kCrLf.size());
  *gathered_->length =
      static_cast<std::sig_atomic_t>(line + size + kCrLf.size() - gathered_->bytes);
  column_ = 0;
}

void StreamConsole::finish() {
  if (!pending_.empty()) out_.write(pending_);
  pending_.clear();
  out_.flush();
}

// --- the terminal ------------------------------------------------------------

ScreenConsole::ScreenConsole(Terminal& terminal, ConsoleOptions options) {
  ScreenPlacement placement = place_screen(terminal.size(), terminal.cursor_position());
  if (ConsoleDevice* device = terminal.console_device()) {
    renderer_ = make_cell_renderer(screen_, *device, options, placement);
  } else {
    renderer_ = make_terminal_renderer(screen_, terminal, options, placement);
  }
  screen_.set_observer(renderer_.get());
  screen_.start_at(placement.start_row, placement.start_column);
  renderer_->flush();
}

ScreenConsole::~ScreenConsole() {
  screen_.set_observer(nullptr);
}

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

void ScreenConsole::show() {
  renderer_->flush();
}

void ScreenConsole::finish() {
  renderer_->finish();
}

void set_text_colour(Console& console, int foreground) {
  console.set_colour(foreground, 0);
}

void clear_screen(Console& console) {
  console.clear();
}

}  // namespace bbs
