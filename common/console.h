// The console: where the programs' screen lines go. On a terminal the lines
// are applied to the screen model and drawn from it; when standard output is
// redirected they become plain bytes.
#pragma once

#include <memory>

#include "platform.h"
#include "screen.h"
#include "screen_renderer.h"
#include "text_output.h"

namespace bbs {

class Console : public LineSink {
 public:
  virtual void set_colour(int foreground, int background) = 0;
  virtual void clear() = 0;
  // Shows what the line holds so far, before its end (a prompt).
  virtual void show() = 0;
  // Puts the terminal back in order at the end of the run.
  virtual void finish() = 0;
};

// Writes to standard output as bytes: each line end and each code 10 or 13
// becomes CR LF, every other byte goes as it is; colour and clearing write
// nothing.
class StreamConsole : public Console {
 public:
  explicit StreamConsole(Terminal& out) : out_(out), gathered_(out.gathered_output()) {}
  int column() const override { return column_; }
  int width() const override { return Screen::kColumns; }
  void write_text(std::string_view bytes) override;
  void end_line() override;
  void write_text_and_end_line(std::string_view bytes, std::size_t plain) override;
  char* reserve_line(std::size_t size) override;
  void commit_line(char* line, std::size_t size, std::size_t plain) override;
  void set_colour(int, int) override {}
  void clear() override {}
  void show() override { finish(); }
  void finish() override;

 private:
  Terminal& out_;
  GatheredOutput* gathered_;  // where a line is formed in place; null: held
  std::string pending_;
  int column_ = 0;
};

// The screen model with the terminal drawn from it by a renderer; each line
// reaches the terminal at once.
class ScreenConsole : public Console {
 public:
  ScreenConsole(Terminal& terminal, ConsoleOptions options);
  ScreenConsole(const ScreenConsole&) = delete;  // one screen model per terminal
  ScreenConsole& operator=(const ScreenConsole&) = delete;
  ~ScreenConsole() override;
  int column() const override { return screen_.column(); }
  int width() const override { return Screen::kColumns; }
  void write_text(std::string_view bytes) override;
  void end_line() override;
  void set_colour(int foreground, int background) override;
  void clear() override;
  void show() override;
  void finish() override;

  const Screen& screen() const { return screen_; }

 private:
  Screen screen_;
  std::unique_ptr<ScreenRenderer> renderer_;
};

// The console's colour: the foreground from the PC palette, the background
// black.
void set_text_colour(Console& console, int foreground);
// Blanks rows 1 to 24 in the current colour and homes the cursor.
void clear_screen(Console& console);

}  // namespace bbs
