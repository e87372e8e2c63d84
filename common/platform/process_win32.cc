#include "process_win32.h"

#include <cstring>

namespace bbs {

std::string command_tail_of_line(std::string_view command_line) {
  std::size_t end = 0;
  if (!command_line.empty() && command_line[0] == '"') {
    end = command_line.find('"', 1);
    end = end == std::string_view::npos ? command_line.size() : end + 1;
  } else {
    end = command_line.find_first_of(" \t");
    if (end == std::string_view::npos) end = command_line.size();
  }
  return std::string(command_line.substr(end));
}

std::optional<std::string> environment_value(const char* block, std::string_view name) {
  if (!block) return std::nullopt;
  for (const char* entry = block; *entry; entry += std::strlen(entry) + 1) {
    std::string_view text(entry);
    // The hidden entries of the drives' directories ("=C:=C:\...") start
    // with the separator itself; their names run to the next one.
    std::size_t equals = text.find('=', 1);
    if (equals == std::string_view::npos) continue;
    if (text.substr(0, equals) == name) return std::string(text.substr(equals + 1));
  }
  return std::nullopt;
}

}  // namespace bbs
