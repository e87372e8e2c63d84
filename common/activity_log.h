// The node's activity log in the home directory: "Activity." and the last
// three characters of "00" + the node id.
#pragma once

#include <string>

#include "run_context.h"
#include "text_file.h"

namespace bbs {

std::string activity_log_path(const RunContext& context);

// Opened for appending, created when absent.
TextFile open_activity_log(const RunContext& context);

}  // namespace bbs
