#include "program_options.h"

#include <string_view>

namespace bbs {

namespace {

// Changes only the ASCII letters A to Z, by arithmetic and so without the locale; other bytes pass
// unchanged.
std::string lower(std::string_view name) {
  std::string word;
  for (char c : name) word += (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
  return word;
}

// No string streams: they would bring the C library's locale calls, which
// the oldest Windows lacks.
void add_lines(std::vector<std::string>& lines, std::string_view text) {
  // A line feed ends a line rather than starting another: "\na\n" gives an empty line and "a",
  // with no empty line after it. An empty text adds nothing.
  while (!text.empty()) {
    std::size_t end = text.find('\n');
    lines.emplace_back(text.substr(0, end));
    // Must come before the removal below: npos + 1 wraps to 0, which would remove nothing and loop
    // for ever.
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
}

constexpr std::string_view kArgumentAndOptions =
    "\n"
    "The argument says which field of the user record holds the prescan status:\n"
    "  1            the @STATE@ field\n"
    "  2            the @MEMO2@ field (so does any other value from 1 to 2)\n"
    "\n"
    "Options:\n"
    "  --dry-run    do the whole run and show what it would do, but open no file\n"
    "               for writing and log nothing; may stand before or after the number\n"
    "               and also checks that the files the real run writes may be\n"
    "               written by the user running, tells each refusal on standard\n"
    "               error and ends with the status the real run would give\n"
    "  --verbose    at the end, one summary line on standard error: users scanned,\n"
    "               requests, refused names and the file written\n"
    "  --syslog     send a stop's line to the system log too (so does a standard\n"
    "               error that is the journal)\n"
    "  --help, -h   show this help and end; must be the only word\n"
    "  --version    show the version and the licence and end\n"
    "  --           ends the options: the words after it are the argument's\n"
    "Any other word that begins with a minus sign is refused with the usage text.\n"
    "\n"
    "Environment:\n"
    "  WCNODEID     the node number; must be set and not empty\n"
    "  HOMEPATH     the BBS home directory, every file name added directly to it;\n"
    "               empty or unset: the current directory\n"
    "  NO_COLOR     set and not empty: no colours on a terminal\n"
    "  TERM         unset, empty or dumb: plain lines on a terminal\n"
    "  BBS_SHARED_HOME\n"
    "               accept: keep on purpose a home in which another user may swap\n"
    "               files (a folder on its way writable by others and not sticky);\n"
    "               Tarvendo writes its batch there all the same, and both warn\n";

constexpr std::string_view kExitStatuses =
    "\n"
    "Exit status:\n"
    "  0  normal end\n"
    "  1  a foreseen stop (noted in Error.log, unless a dry run), a HOMEPATH\n"
    "     that names no directory, or (Tarvendo) a home another user may swap\n"
    "     files in\n"
    "  2  a bad argument or a word that is no option; the usage text was shown\n"
    "  3  a file operation failed; the fatal report says which and where\n"
    "Every stop also writes one line to standard error, naming the file by its\n"
    "absolute path and the reason; on a terminal it comes after the screen.\n"
    "Without --verbose a run that ends normally writes nothing there.\n";

std::vector<std::string> help_lines(const ProgramTexts& texts) {
  std::string name = lower(texts.program_name);
  std::vector<std::string> lines = {
      "Usage: " + name + " [--dry-run] 1|2",
      "  or:  " + name + " --help|--version",
      "",
  };
  add_lines(lines, texts.help_summary);
  add_lines(lines, kArgumentAndOptions);
  lines.emplace_back();
  lines.push_back("Files, each name after the text of HOMEPATH:");
  add_lines(lines, texts.help_files);
  add_lines(lines, kExitStatuses);
  lines.emplace_back();
  std::string documentation = BBS_DOCUMENTATION;
  documentation.replace(documentation.find("NAME"), 4, name);
  lines.push_back("Full documentation: " + documentation);
  return lines;
}

std::vector<std::string> version_lines(const ProgramTexts& texts) {
  return {
      lower(texts.program_name) + " (" BBS_PACKAGE_NAME ") " + std::string(texts.version),
      BBS_COPYRIGHT,
      "License MIT: <https://opensource.org/license/mit>.",
      "This is free software: you are free to change and redistribute it.",
      "There is NO WARRANTY, to the extent permitted by law.",
  };
}

}  // namespace

std::vector<std::string> option_answer(const ProgramTexts& texts, OptionAnswer option) {
  // Every value but Version gets the help, even None, so the caller rules None out first.
  if (option == OptionAnswer::Version) return version_lines(texts);
  return help_lines(texts);
}

}  // namespace bbs
