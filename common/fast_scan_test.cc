// The scan's hand-tuned text tests, held to their plain twins and to what
// each text holds, placed by the test's own arithmetic.
#include "fast_scan.h"

#include <gtest/gtest.h>

#include <string>

namespace bbs {
namespace {

struct TextCase {
  const char* what;
  std::string text;
  bool holds;
};

class TextsWithControlCharacters : public ::testing::TestWithParam<TextCase> {};

// The test looks at eight bytes at a time: texts shorter than a word, of
// whole words and between, with the byte at either end or in the middle.
TEST_P(TextsWithControlCharacters, AreTheOnesWithAByteBelow32) {
  EXPECT_EQ(holds_control_character(GetParam().text), GetParam().holds);
  EXPECT_EQ(holds_control_character_by_bytes(GetParam().text), GetParam().holds);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, TextsWithControlCharacters,
    ::testing::Values(TextCase{"empty", "", false}, TextCase{"a_name", "Ann Smith", false},
                      TextCase{"blanks", std::string(20, ' '), false},
                      TextCase{"top_bit_set", "\x80\x8a\x9e\xff\xa0\x81\x8d", false},
                      TextCase{"top_bit_set_word", "\x80\x8a\x9e\xff\xa0\x81\x8d\x87", false},
                      TextCase{"cursor_up_alone", kCursorUpText, true},
                      TextCase{"short_code_last", "abc\a", true},
                      TextCase{"word_code_first",
                               "\x1f"
                               "bcdefgh",
                               true},
                      TextCase{"word_code_last", "abcdefg\x01", true},
                      TextCase{"nul_in_the_middle", std::string("abcdefgh\0ijklmnop", 17), true},
                      TextCase{"progress_line_end", "Checking Ann" + std::string(20, ' ') + "\x1e",
                               true},
                      TextCase{"code_after_whole_words", std::string(16, 'x') + "\t", true},
                      TextCase{"no_code_after_whole_words", std::string(17, 'x'), false}),
    [](const auto& info) { return std::string(info.param.what); });

// Every length up to past the four-word test and every place of the code
// in it, with the bytes around it either side of the edges (31 and 32,
// 127 and 128).
TEST(TextsWithControlCharacters, AreFoundAtEveryPlaceOfEveryLength) {
  for (std::size_t size = 0; size <= 70; ++size) {
    for (char filler : {' ', '\x7f', '\x80', '\xff'}) {
      std::string text(size, filler);
      EXPECT_FALSE(holds_control_character(text)) << size << " " << int(filler);
      EXPECT_EQ(plain_length(text), size);
      for (std::size_t at = 0; at < size; ++at) {
        for (char code : {'\0', '\x1f'}) {
          std::string with = text;
          with[at] = code;
          EXPECT_TRUE(holds_control_character(with)) << size << " at " << at;
          EXPECT_EQ(plain_length(with), at) << size << " at " << at;
        }
      }
    }
  }
}

// Two codes in one text: a borrow from the first may mark bytes after it,
// and the first is still the one counted up to. Every pair of places in
// texts up to past three words, the fast forms against the plain twins.
TEST(TextsWithControlCharacters, AreCountedUpToTheFirstOfTwoAsTheBytesAreRead) {
  for (std::size_t size = 2; size <= 40; ++size) {
    for (std::size_t first = 0; first < size; ++first) {
      for (std::size_t second = first + 1; second < size; ++second) {
        std::string text(size, '\x80');
        text[first] = '\x1f';
        text[second] = '\0';
        EXPECT_EQ(plain_length(text), first) << size << " at " << first << ", " << second;
        EXPECT_EQ(plain_length(text), plain_length_by_bytes(text)) << size;
        EXPECT_TRUE(holds_control_character(text)) << size << " at " << first;
        EXPECT_TRUE(holds_control_character_by_bytes(text)) << size << " at " << first;
      }
    }
  }
}

}  // namespace
}  // namespace bbs
