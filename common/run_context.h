// The start-up that both programs share: the first colour, the node number
// and home directory from the environment, the one argument, and the
// RunContext that every later step reads.
#pragma once

#include <string>
#include <string_view>

#include "platform.h"

namespace bbs {

class Console;
class LineSink;

// Which field of the user record holds the prescan status.
enum class FieldSelector { State, Memo2 };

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

struct RunContext {
  std::string build_date;
  std::string version;
  std::string program_name;
  std::string node_id;    // WCNODEID exactly as found; empty when absent
  std::string home_path;  // HOMEPATH as found, a separator added when it names a directory
  std::string data_path;  // home_path followed by "Data\"
  float mode = 0;         // the argument's value minus 1
  FieldSelector field_selector = FieldSelector::State;
  // --dry-run: the whole scan or lookup, shown, with nothing opened for
  // writing and nothing logged.
  bool dry_run = false;

  // The services of the run.
  Platform platform;
  Console* console = nullptr;
};

// Builds the context, or ends the run with the usage text (a bad argument or
// a word taken for an option that is none), with a HOMEPATH that names no
// directory, or through log_error_and_stop (no node number).
RunContext build_run_context(const ProgramTexts& texts, std::string_view command_tail,
                             const Platform& platform, Console& console);

// What the operator is told when a file is missed with no HOMEPATH.
constexpr std::string_view kNoHomePath =
    "HOMEPATH is empty or not set, so the files are looked for in the current directory";

// Why WCNODEID names no node record ("WCNODEID "x" is not a node number");
// empty when it reads as a whole number from 1 on.
std::string node_number_fault(const RunContext& context);

// The usage text that a bad argument shows.
void write_usage(LineSink& sink, const ProgramTexts& texts);

// The argument text of a command tail: leading blanks dropped, letters in
// capitals, cut at the carriage return.
std::string argument_text(std::string_view command_tail);

}  // namespace bbs
