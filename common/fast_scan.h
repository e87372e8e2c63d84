// The scan's hot path: what runs for every record's text, hand-tuned only
// where a timed scan shows it, each beside the plain twin that the tests
// hold it to, byte for byte.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "control_codes.h"

namespace bbs {

// The plain twins: a byte at a time, the meaning of the fast forms below.
inline std::size_t plain_length_by_bytes(std::string_view bytes) {
  for (std::size_t at = 0; at < bytes.size(); ++at)
    if (is_control_character(static_cast<unsigned char>(bytes[at]))) return at;
  return bytes.size();
}
inline bool holds_control_character_by_bytes(std::string_view bytes) {
  return plain_length_by_bytes(bytes) != bytes.size();
}

// Eight bytes at a time, for the test of a text for a control character: taking
// kFirstPrintable (32) from every byte of a word borrows into the top bit of a byte below 32,
// and such a byte has its top bit clear (the classic test for a byte less
// than n, exact for n up to 128). A borrow runs on towards the byte of the
// next higher value only: the first byte of the text being the lowest of
// the word, the lowest mark is the first byte below 32.
namespace control_code_words {

static_assert(kFirstPrintable <= 128);
// Every target (Linux, Windows, DOS) keeps the first byte of a word lowest.
static_assert(std::endian::native == std::endian::little);

constexpr std::uint64_t kOnes = 0x0101010101010101;
constexpr std::uint64_t kTops = 0x8080808080808080;

// The top bit of each byte below 32 among the eight from `at`, and maybe of
// some after the first such one; 0 when there is none.
inline std::uint64_t marks(std::string_view bytes, std::size_t at) {
  std::uint64_t word = 0;
  std::memcpy(&word, bytes.data() + at, sizeof word);
  return (word - kFirstPrintable * kOnes) & ~word & kTops;
}

// The place of the first byte below 32 among the eight from `at`, whose
// marks are not 0. The lowest mark alone, at bit 8k + 7 for the byte k;
// multiplied, it brings byte 7 - k of the constant, which holds k, to the
// top.
inline std::size_t first_marked(std::size_t at, std::uint64_t marks) {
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
  if (size < 8) return plain_length_by_bytes(bytes);
  std::size_t at = 0;
  // Two words a turn: a line of the programs is some forty bytes.
  for (; at + 16 < size; at += 16) {
    if (marks(bytes, at) | marks(bytes, at + 8)) break;
  }
  for (; at + 8 < size; at += 8)
    if (std::uint64_t m = marks(bytes, at)) return first_marked(at, m);
  // The last eight, over some already seen and found plain.
  std::uint64_t m = marks(bytes, size - 8);
  return m != 0 ? first_marked(size - 8, m) : size;
}

// True when a byte of the text is a control character: only then has a
// sink more to do than store the bytes and count a column for each.
inline bool holds_control_character(std::string_view bytes) {
  using namespace control_code_words;
  std::size_t size = bytes.size();
  if (size < 8) return plain_length_by_bytes(bytes) != size;
  // Marks only where a byte below 32 is, or after one: none, none at all.
  // The first word, the second (or the last again when the text is shorter
  // than 16) and the last without a loop: a name of up to 24 bytes, as most
  // are, then costs no loop's tests.
  std::uint64_t m =
      marks(bytes, 0) | marks(bytes, size < 16 ? size - 8 : 8) | marks(bytes, size - 8);
  for (std::size_t at = 16; at + 8 < size; at += 8) m |= marks(bytes, at);
  return m != 0;
}

}  // namespace bbs
