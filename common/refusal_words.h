// Why a word of the command line was refused, for the operator's line. The
// DOS build has a shorter one (refusal_words_dos.cc): its code must fit one
// 64 KiB segment.
#pragma once

#include <string>
#include <string_view>

namespace bbs {

// An option that must be the only word, or none.
std::string refusal_of(std::string_view program_name, std::string_view word);

}  // namespace bbs
