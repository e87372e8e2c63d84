// The frame of a run, the same in both programs: the console, the start-up,
// the program's own run flow, and the endings with their exit statuses.
#pragma once

#include <string>
#include <string_view>

#include "platform.h"
#include "start_up.h"

namespace bbs {

using RunFlow = void (*)(const RunContext& context);

// Runs the program on the given services and returns its exit status.
int run_program(const ProgramTexts& texts, std::string_view command_tail, const Platform& platform,
                RunFlow flow);

// Runs the program on this machine's services.
int run_on_host(const ProgramTexts& texts, int argc, char** argv, RunFlow flow);

}  // namespace bbs
