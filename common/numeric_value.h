// How the programs read a number from a text: the argument, the clock hour
// and the node number all go through numeric_value.
#pragma once

#include <string_view>

namespace bbs {

// Reads the number at the start of the text: blanks, tabs, CR and LF are
// passed over, "&H"/"&O"/"&" introduce hexadecimal and octal whole numbers,
// otherwise a decimal number with an optional exponent (E or D). Reading stops
// at the first character that cannot continue the number; no number gives 0.
double numeric_value(std::string_view text);

}  // namespace bbs
