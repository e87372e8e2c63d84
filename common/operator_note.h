// Lines for the operator on standard error, in the "program: message" form,
// and the causes they give that the environment explains. A note on the way
// (a refused name) is written only when standard output is not a terminal:
// on a terminal the screen already says it, while a run from cron keeps its
// screen in a file and mails what reaches standard error. What the run says
// at its end (a stop, a warning, the summary) is written either way, after
// the screen is done.
#pragma once

#include <string>
#include <string_view>

#include "platform.h"
#include "run_context.h"

namespace bbs {

void note_for_operator(Terminal& terminal, std::string_view program_name, std::string_view text);
void note_for_operator(const RunContext& context, std::string_view text);

// The program's name as the operator types it, which heads each line:
// "tarvendo".
std::string command_name(std::string_view program_name);

// A line of the run's end, on a terminal too.
void tell_operator(Terminal& terminal, std::string_view program_name, std::string_view text);

// Kept in the run's report and told at its end: a warning, or a dry run's
// prediction of a refusal.
void warn_operator(const RunContext& context, std::string text);

// A host text as the operator's line can show it: control bytes and bytes
// above 126 as \xNN, so that no host byte drives the operator's terminal.
std::string printable(std::string_view text);
// The same for a path, whose backslashes (Windows' separators) stay.
std::string printable_path(std::string_view path);

// What the operator is told when a file is missed with no HOMEPATH.
constexpr std::string_view kNoHomePath =
    "HOMEPATH is empty or not set, so the files are looked for in the current directory";

// Why WCNODEID names no node record ("WCNODEID "x" is not a node number");
// empty when it reads as a whole number from 1 on.
std::string node_number_fault(const RunContext& context);

}  // namespace bbs
