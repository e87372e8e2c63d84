// The words of the command tail: the options that stand beside the one
// argument (--dry-run) or alone (--help, --version), and any other word
// that begins with a minus sign, which is refused.
#pragma once

#include <string>
#include <string_view>

namespace bbs {

enum class OptionAnswer { None, Help, Version };

struct CommandLine {
  OptionAnswer answer = OptionAnswer::None;  // --help or --version as the whole tail
  bool dry_run = false;
  std::string refused_word;   // the first word taken for an option that is none
  std::string argument_tail;  // the tail without its option words, for the number
};

CommandLine read_command_line(std::string_view command_tail);

}  // namespace bbs
