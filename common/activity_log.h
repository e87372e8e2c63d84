// The node's activity log in the home directory: "Activity." and the last
// three characters of "00" + the node id.
#pragma once

#include <string>

#include "run_context.h"
#include "text_file.h"

namespace bbs {

std::string activity_log_path(const RunContext& context);

// Why the node id cannot name a log in the home: its last characters hold
// a path separator ("x/y" would make Activity.x/y, a file in a folder);
// empty when it can.
std::string activity_log_name_fault(const RunContext& context);

// Why the node id is no node number from 1 to 999 in digits alone (abc,
// -1, 99999, " 2"), naming the log the run writes all the same; empty when
// it is one.
std::string unusual_node_id_note(const RunContext& context);

// Opened for appending, created when absent.
LogAppender open_activity_log(const RunContext& context);

}  // namespace bbs
