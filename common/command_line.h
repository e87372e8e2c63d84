// The words of the command tail: the options that stand beside the one
// argument (--dry-run, --verbose, --syslog) or alone (--help or -h,
// --version), "--", after which no word is an option, and any other word
// that begins with a minus sign, which is refused.
#pragma once

#include <string>
#include <string_view>

namespace bbs {

enum class OptionAnswer { None, Help, Version };

struct CommandLine {
  OptionAnswer answer = OptionAnswer::None;  // --help or --version as the whole tail
  bool dry_run = false;
  bool verbose = false;       // the summary line at the end
  bool syslog = false;        // stop lines to the system log too
  std::string refused_word;   // the first word taken for an option that is none
  std::string argument_tail;  // the tail without its option words, for the number
};

CommandLine read_command_line(std::string_view command_tail);

// The option words, as a refusal lists them.
constexpr std::string_view kOptionWords =
    "--dry-run, --verbose, --syslog, --help (-h), --version and --";

// Whether the word is one of the options that must stand alone.
bool stands_alone(std::string_view word);

}  // namespace bbs
