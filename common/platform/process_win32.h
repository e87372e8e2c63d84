// What a Windows process is handed at its start, read the way the programs
// need it: the command tail out of the whole command line, and variables of
// the environment block by their exact name (Windows itself ignores case).
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace bbs {

// What follows the program's name on the command line, as it stands: the
// name ends at the closing quote when it starts with one, else at the first
// blank or tab.
std::string command_tail_of_line(std::string_view command_line);

// `block` is the environment as the system keeps it: entries NAME=VALUE, each
// ended by a zero byte, the last followed by another zero byte.
std::optional<std::string> environment_value(const char* block, std::string_view name);

}  // namespace bbs
