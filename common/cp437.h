// The glyphs of the PC's code page 437, for showing host bytes on a UTF-8
// terminal.
#pragma once

#include <cstdint>
#include <string>

namespace bbs {

// The Unicode character that shows the byte's glyph; the control codes have
// glyphs too (a smiling face for 1, a note for 14, ...), and 0 shows blank.
char32_t cp437_glyph(std::uint8_t byte);

// The byte that shows the glyph on a PC's own text screen (the DOS console):
// the way back from cp437_glyph; '?' for a glyph the code page lacks.
std::uint8_t cp437_byte(char32_t glyph);

// The glyph as UTF-8 bytes.
std::string cp437_utf8(std::uint8_t byte);

// For terminals that are not UTF-8: printable ASCII as it is, anything else a
// plain stand-in that cannot drive the terminal.
char cp437_ascii_fallback(std::uint8_t byte);

}  // namespace bbs
