// The Windows console drawn through its own calls: the escape sequences and
// UTF-8 glyphs of the screen renderer are carried out on a console device,
// so that no mode of the console has to understand them.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace bbs {

// A console's window; rows and columns are 0-based from its top left corner.
// An attribute is a PC colour pair: foreground + 16 * background.
class ConsoleDevice {
 public:
  virtual ~ConsoleDevice() = default;
  virtual void put_glyphs(int row, int column, std::u16string_view glyphs,
                          std::uint16_t attribute) = 0;
  virtual void blank(int row, int column, int count, std::uint16_t attribute) = 0;
  // Moves rows top+1 to bottom up by one; the bottom row comes out blank.
  virtual void scroll_up(int top, int bottom, std::uint16_t attribute) = 0;
  virtual void bell() = 0;
  // Where the console's cursor stands and in which colour it goes on writing.
  virtual void settle(int row, int column, std::uint16_t attribute) = 0;
};

// The PC colour of an SGR colour code (30-37, 90-97 and the backgrounds
// 40-47, 100-107 give 0 to 15); -1 for a code that names none.
int pc_colour_of_sgr(int code);

// Carries out, in order, what the renderer writes: text, line feed, carriage
// return, bell, and the sequences ESC[r;cH, ESC[...m, ESC[nK and ESC[t;br.
class EscapeInterpreter {
 public:
  EscapeInterpreter(ConsoleDevice& device, int rows, int columns, int row, int column);
  // Carries out the bytes, then settles the cursor and colour.
  void write(std::string_view bytes);

 private:
  void byte(std::uint8_t b);
  void text_byte(std::uint8_t b);
  void glyph(char16_t g);
  void control(std::uint8_t b);
  void sequence(char final_byte);
  void select_rendition();
  void line_feed();
  void put_run();
  int parameter(std::size_t index, int fallback) const;

  ConsoleDevice& device_;
  int rows_;
  int columns_;
  int row_;
  int column_;
  bool past_end_ = false;  // a glyph went into the last column
  int top_ = 0;            // the scrolling region, inclusive
  int bottom_;
  std::uint16_t attribute_ = 7;

  enum class State { Text, Escape, Sequence } state_ = State::Text;
  std::string parameters_;
  std::uint32_t code_point_ = 0;  // a UTF-8 character being read
  int continuation_ = 0;          // its bytes still to come

  std::u16string run_;  // glyphs waiting to be put, from run_column_ on
  int run_column_ = 0;
};

}  // namespace bbs
