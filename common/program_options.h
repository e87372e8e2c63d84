// --help and --version, each standing alone as the whole command tail,
// answered the way Linux users expect: a GNU-style help and version text.
#pragma once

#include <string>
#include <vector>

#include "command_line.h"
#include "start_up.h"

namespace bbs {

// The lines that answer the option.
std::vector<std::string> option_answer(const ProgramTexts& texts, OptionAnswer option);

}  // namespace bbs
