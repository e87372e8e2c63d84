// The two options that every command-line program of the system knows,
// --help and --version, each standing alone as the whole command tail.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "run_context.h"

namespace bbs {

// The lines to print for an option tail; nothing for any other tail, which
// is read as the argument.
std::optional<std::vector<std::string>> option_answer(const ProgramTexts& texts,
                                                      std::string_view command_tail);

}  // namespace bbs
