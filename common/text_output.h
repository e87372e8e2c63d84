// Lines of items, as every write of both programs is made: texts, numbers and
// zone advances joined with nothing between them, then a line end. The same
// rules serve the console and the text files; a LineSink is either.
#pragma once

#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <string_view>
#include <variant>

namespace bbs {

// Moves to the start of the next 14-column print zone.
struct ZoneAdvance {};

// A number, written as its number_item_text.
struct NumberItem {
  float value;
};

using Item = std::variant<std::string_view, NumberItem, ZoneAdvance>;

constexpr int kPrintZoneWidth = 14;

// A destination of lines.
class LineSink {
 public:
  virtual ~LineSink() = default;
  // The current column, counted from 0.
  virtual int column() const = 0;
  // 80 on the console; 0 for a text file, which has no width.
  virtual int width() const = 0;
  // The bytes of one item, which the sink shows or stores by its own rules.
  virtual void write_text(std::string_view bytes) = 0;
  virtual void end_line() = 0;
};

void write_line(LineSink& sink, std::initializer_list<Item> items);

// True when a byte of the text is below 32: only then has a sink more to do
// than store the bytes and count a column for each. Eight bytes at a time:
// taking 32 from every byte of a word borrows into the top bit of a byte
// below 32, and the first such byte has its top bit clear (the classic test
// for a byte less than n, exact for n up to 128).
inline bool holds_control_code(std::string_view bytes) {
  constexpr std::uint64_t kOnes = 0x0101010101010101;
  constexpr std::uint64_t kTops = 0x8080808080808080;
  auto below_32 = [&](std::size_t at) {
    std::uint64_t word = 0;
    std::memcpy(&word, bytes.data() + at, sizeof word);
    return ((word - 32 * kOnes) & ~word & kTops) != 0;
  };
  std::size_t size = bytes.size();
  if (size < 8) {
    for (char c : bytes)
      if (static_cast<unsigned char>(c) < 32) return true;
    return false;
  }
  for (std::size_t at = 0; at + 8 < size; at += 8)
    if (below_32(at)) return true;
  return below_32(size - 8);  // the last eight, over some already seen
}
// The items of a line whose end comes later (after a key press).
void write_items(LineSink& sink, std::initializer_list<Item> items);

}  // namespace bbs
