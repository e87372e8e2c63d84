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

// Eight bytes at a time, for the test of a text for a byte below 32: taking
// 32 from every byte of a word borrows into the top bit of a byte below 32,
// and such a byte has its top bit clear (the classic test for a byte less
// than n, exact for n up to 128). A borrow runs on towards the byte of the
// next higher value only: where the first byte of the text is the lowest of
// the word, the lowest mark is the first byte below 32.
namespace control_code_words {

constexpr std::uint64_t kOnes = 0x0101010101010101;
constexpr std::uint64_t kTops = 0x8080808080808080;

// The top bit of each byte below 32 among the eight from `at`, and maybe of
// some after the first such one; 0 when there is none.
inline std::uint64_t marks(std::string_view bytes, std::size_t at) {
  std::uint64_t word = 0;
  std::memcpy(&word, bytes.data() + at, sizeof word);
  return (word - 32 * kOnes) & ~word & kTops;
}

// Whether the first byte in memory is the lowest of a word (the compiler
// knows the answer and keeps one way only).
inline bool lowest_byte_first() {
  const std::uint16_t one = 1;
  unsigned char first = 0;
  std::memcpy(&first, &one, 1);
  return first == 1;
}

// The place of the first byte below 32 among the eight from `at`, whose
// marks are not 0.
inline std::size_t first_marked(std::string_view bytes, std::size_t at, std::uint64_t marks) {
  if (!lowest_byte_first()) {
    while (static_cast<unsigned char>(bytes[at]) >= 32) ++at;
    return at;
  }
  // The lowest mark alone, at bit 8k + 7 for the byte k; multiplied, it
  // brings byte 7 - k of the constant, which holds k, to the top.
  std::uint64_t lowest = marks & (~marks + 1);
  return at + static_cast<std::size_t>(((lowest >> 7) * 0x0001020304050607) >> 56);
}

}  // namespace control_code_words

// The number of bytes before the first one below 32, all of them when there
// is none: up to there a sink has nothing more to do than store the bytes
// and count a column for each.
inline std::size_t plain_length(std::string_view bytes) {
  using namespace control_code_words;
  std::size_t size = bytes.size();
  if (size < 8) {
    for (std::size_t at = 0; at < size; ++at)
      if (static_cast<unsigned char>(bytes[at]) < 32) return at;
    return size;
  }
  std::size_t at = 0;
  // Two words a turn: a line of the programs is some forty bytes.
  for (; at + 16 < size; at += 16) {
    if (marks(bytes, at) | marks(bytes, at + 8)) break;
  }
  for (; at + 8 < size; at += 8)
    if (std::uint64_t m = marks(bytes, at)) return first_marked(bytes, at, m);
  // The last eight, over some already seen and found plain.
  std::uint64_t m = marks(bytes, size - 8);
  return m != 0 ? first_marked(bytes, size - 8, m) : size;
}

// True when a byte of the text is below 32: only then has a sink more to do
// than store the bytes and count a column for each.
inline bool holds_control_code(std::string_view bytes) {
  return plain_length(bytes) != bytes.size();
}

// The items of a line whose end comes later (after a key press).
void write_items(LineSink& sink, std::initializer_list<Item> items);

}  // namespace bbs
