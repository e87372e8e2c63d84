// The lines of a text file, for the readers of the code map and the sources.
#pragma once

#include <string_view>
#include <vector>

namespace bbs::structure {

// The lines of `text` without their '\n'; views into it.
std::vector<std::string_view> lines_of(std::string_view text);

}  // namespace bbs::structure
