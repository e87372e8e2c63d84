/*
 * Builds the log's path and opens it there for appending.
 */
#include "activity_log.h"

namespace bbs {

std::string activity_log_path(const RunContext& context) {
  std::string padded = "00" + context.node_id;
  // Ids that end alike share a log: "1234" and "234" both give "234".
  std::string suffix = padded.size() > 3 ? padded.substr(padded.size() - 3) : padded;
  return context.home_path + "Activity." + suffix;
}

TextFile open_activity_log(const RunContext& context) {
  return open_text_for_append(context, activity_log_path(context), Site::ActivityLog);
}

}  // namespace bbs
