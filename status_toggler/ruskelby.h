// Ruskelby's run: the current caller's prescan status, one step on.
#pragma once

#include "start_up.h"

namespace bbs {

extern const ProgramTexts kRuskelbyTexts;

void run_ruskelby(const RunContext& context);

}  // namespace bbs
