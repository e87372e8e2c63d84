// MEMORY.EXE: memcpy, memmove, memset, memcmp, memchr and strlen, as the C library
// defines them.
#include "check.h"

namespace {

// Through a volatile pointer, so that the compiler calls the runtime's
// functions rather than working the results out itself.
template <typename F>
F* opaque(F* f) {
  // The compiler must read p back and so cannot assume which function it holds.
  F* volatile p = f;
  return p;
}

bool equals(const unsigned char* bytes, const char* expected) {
  // Looks only at as many bytes as expected has; what follows them is not checked.
  return std::memcmp(bytes, expected, std::strlen(expected)) == 0;
}

void moves() {
  struct Case {
    const char* what;
    int to, from, count;
    const char* expected;
  };
  // The first two rows overlap in opposite directions, so neither copying order suits both. In the
  // first, copying upwards from the start would read bytes already written and give "ababababij".
  const Case cases[] = {
      {"memmove forwards over itself", 2, 0, 6, "ababcdefij"},
      {"memmove backwards over itself", 0, 2, 6, "cdefghghij"},
      {"memmove onto itself", 0, 0, 10, "abcdefghij"},
      {"memmove of nothing", 3, 0, 0, "abcdefghij"},
      {"memmove apart", 6, 0, 4, "abcdefabcd"},
  };
  for (const Case& c : cases) {
    // Filled afresh for each row, since a move changes it.
    unsigned char bytes[13] = "abcdefghij";
    opaque (&std::memmove)(bytes + c.to, bytes + c.from, static_cast<std::size_t>(c.count));
    dos_test::check(equals(bytes, c.expected), c.what);
  }
  unsigned char copy[5] = {};
  opaque (&std::memcpy)(copy, "wxyz", 4);
  dos_test::check(equals(copy, "wxyz"), "memcpy");
}

void fills_and_comparisons() {
  unsigned char bytes[8] = "abcdefg";
  opaque (&std::memset)(bytes + 1, 0x1FA, 3);  // only the low byte counts
  // Bytes 1 to 3 are filled; 0 and 4 show that nothing beside them was touched.
  dos_test::check(bytes[0] == 'a' && bytes[1] == 0xFA && bytes[3] == 0xFA && bytes[4] == 'e',
                  "memset");
  auto compare = opaque(&std::memcmp);
  dos_test::check(compare("abc", "abd", 3) < 0, "memcmp below");
  dos_test::check(compare("abd", "abc", 3) > 0, "memcmp above");
  dos_test::check(compare("abc", "abd", 2) == 0, "memcmp equal within the count");
  // Unsigned, 0x81 is 129 and above 127; as a signed byte it would be -127 and come out below.
  dos_test::check(compare("\x81", "\x7F", 1) > 0, "memcmp compares unsigned bytes");
  auto find = opaque(static_cast<const void* (*)(const void*, int, std::size_t)>(&std::memchr));
  const char* text = "AM\0PM";
  // The search must pass the zero at index 2 to find P at 3, and a count of 3 must stop short of
  // it. 0x100 + 'M' is cut to its low byte, so it finds M.
  dos_test::check(find(text, 'P', 5) == text + 3 && find(text, 'P', 3) == nullptr &&
                      find(text, 0x100 + 'M', 5) == text + 1,
                  "memchr");
  auto length = opaque(&std::strlen);
  dos_test::check(length("") == 0 && length("Ruskelby") == 8, "strlen");
}

}  // namespace

int main(int, char**) {
  moves();
  fills_and_comparisons();
  return dos_test::summary();
}
