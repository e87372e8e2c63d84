// The test programs' command tail, read from the program segment prefix.
#pragma once

#include <cstdint>
#include <cstring>

#include "far_memory.h"
#include "prefix_segment.h"

namespace dos_test {

// The tail without its leading blanks, as a C string.
inline const char* command_tail() {
  static char tail[128];
  std::uint8_t length = 0;
  dos::copy_from_far(dos_prefix_segment, 0x80, &length, 1);
  dos::copy_from_far(dos_prefix_segment, 0x81, tail, length > 126 ? 126 : length);
  tail[length > 126 ? 126 : length] = 0;
  const char* start = tail;
  while (*start == ' ') ++start;
  return start;
}

inline bool tail_is(const char* word) {
  const char* tail = command_tail();
  return std::strlen(tail) == std::strlen(word) && std::memcmp(tail, word, std::strlen(word)) == 0;
}

}  // namespace dos_test
