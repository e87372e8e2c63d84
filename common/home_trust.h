// A home that other users may swap files in: a folder on the way to the
// files a run writes in which another user can put his own file in place of
// the run's (the batch that cron runs next, the user file). Tarvendo writes
// no batch there unless the operator says he keeps such a home on purpose;
// Ruskelby goes on and warns.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "run_context.h"

namespace bbs {

// The environment word by which the operator keeps a shared home on
// purpose: BBS_SHARED_HOME=accept.
constexpr std::string_view kSharedHomeVariable = "BBS_SHARED_HOME";
constexpr std::string_view kSharedHomeAccepted = "accept";

// What the operator is told of the first such folder among `folders` (the
// home and folders in it) and those above them; empty when there is none.
std::string swappable_folder_fault(const RunContext& context,
                                   const std::vector<std::string>& folders);

// Before the batch file is made: ends the run (status 1, nothing changed)
// where another user may swap it, unless the operator accepts it, when the
// run warns and goes on.
void require_safe_batch_folder(const RunContext& context);

// The warning of a run that goes on all the same.
void warn_of_swappable_folders(const RunContext& context, const std::vector<std::string>& folders);

}  // namespace bbs
