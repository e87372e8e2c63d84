#include "command_line.h"

namespace bbs {

namespace {

constexpr std::string_view kEndOfOptions = "--";

bool blank(char c) {
  return c == ' ' || c == '\t';
}

// A minus sign that starts a number ("-1", "-.5") is the argument's own.
bool starts_number(std::string_view word) {
  if (word.size() < 2) return false;
  char next = word[1];
  return (next >= '0' && next <= '9') || next == '.';
}

// The switch the word turns on, or null when it is none of them.
bool* switch_of(CommandLine& line, std::string_view word) {
  if (word == "--dry-run") return &line.dry_run;
  if (word == "--verbose") return &line.verbose;
  if (word == "--syslog") return &line.syslog;
  return nullptr;
}

}  // namespace

bool stands_alone(std::string_view word) {
  return word == "--help" || word == "-h" || word == "--version";
}

CommandLine read_command_line(std::string_view command_tail) {
  CommandLine line;
  std::string_view tail = command_tail.substr(0, command_tail.find('\r'));
  bool argument_seen = false;
  std::size_t kept_from = 0;
  for (std::size_t at = 0; at < tail.size();) {
    if (blank(tail[at])) {
      ++at;
      continue;
    }
    std::size_t end = at;
    while (end < tail.size() && !blank(tail[end])) ++end;
    std::string_view word = tail.substr(at, end - at);
    bool* turned_on = switch_of(line, word);
    if (turned_on || word == kEndOfOptions) {
      // Taken out where it stands; the blanks around it stay, as the
      // number rules pass over blanks.
      line.argument_tail.append(tail.substr(kept_from, at - kept_from));
      kept_from = end;
      if (!turned_on) break;  // the rest is the argument's, minus signs and all
      *turned_on = true;
    } else if (word.front() == '-' && (argument_seen || !starts_number(word))) {
      if (line.refused_word.empty()) line.refused_word = word;
    } else {
      argument_seen = true;
    }
    at = end;
  }
  line.argument_tail.append(tail.substr(kept_from));

  std::size_t first = tail.find_first_not_of(" \t");
  std::size_t last = tail.find_last_not_of(" \t");
  std::string_view whole =
      first == std::string_view::npos ? std::string_view() : tail.substr(first, last - first + 1);
  if (whole == "--help" || whole == "-h") line.answer = OptionAnswer::Help;
  if (whole == "--version") line.answer = OptionAnswer::Version;
  return line;
}

}  // namespace bbs
