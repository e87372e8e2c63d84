// The start-up that both programs share: the first colour, the option words
// and the one argument, the home directory and the node number from the
// environment, and the RunContext that every later step reads.
#pragma once

#include <string>
#include <string_view>

#include "command_line.h"
#include "console.h"
#include "platform.h"
#include "run_context.h"
#include "text_output.h"

namespace bbs {

// What sets one program apart from the other at start-up.
struct ProgramTexts {
  std::string_view build_date;
  std::string_view version;
  std::string_view program_name;
  std::string_view first_usage_line;
  std::string_view second_usage_line;
  bool clears_screen = false;
  // The program's own part of --help: what it does, then its files.
  std::string_view help_summary;
  std::string_view help_files;
};

// Builds the context from the words of the command tail, read once by the
// frame of the run, or ends the run with the usage text (a bad argument or
// a word taken for an option that is none), with a HOMEPATH that names no
// directory, or through log_error_and_stop (no node number).
RunContext build_run_context(const ProgramTexts& texts, const CommandLine& line,
                             const Platform& platform, Console& console);

// The usage text that a bad argument shows.
void write_usage(LineSink& sink, const ProgramTexts& texts);

// The argument text of a command tail: leading blanks dropped, letters in
// capitals, cut at the carriage return.
std::string argument_text(std::string_view command_tail);

}  // namespace bbs
