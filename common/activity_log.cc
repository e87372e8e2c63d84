/*
 * Derives the name of a node's log from its id, judges that id and opens the log for appending.
 * The path and both checks share one suffix, so a message names the very log that is written. The
 * checks only return text; stopping or warning is left to the caller.
 */
#include "activity_log.h"

#include "operator_note.h"

namespace bbs {

namespace {

std::string log_suffix(const RunContext& context) {
  std::string padded = "00" + context.node_id;
  // An empty id leaves just "00", too short for the subtraction.
  return padded.size() > 3 ? padded.substr(padded.size() - 3) : padded;
}

}  // namespace

std::string activity_log_path(const RunContext& context) {
  return context.home_path + "Activity." + log_suffix(context);
}

std::string activity_log_name_fault(const RunContext& context) {
  std::string suffix = log_suffix(context);
  if (suffix.find_first_of("/\\") == std::string::npos) return "";
  return "WCNODEID \"" + printable_path(context.node_id) +
         "\" would name the activity log \"Activity." + printable_path(suffix) +
         "\", a path into another folder";
}

std::string unusual_node_id_note(const RunContext& context) {
  const std::string& id = context.node_id;
  // Leading zeros keep the node's own log: 0012 writes Activity.012.
  std::size_t first = id.find_first_not_of('0');
  bool digits = !id.empty() && id.find_first_not_of("0123456789") == std::string::npos;
  // 00000999 has three digits left after its zeros and passes; 1000 has four, and 000 has no first
  // digit at all.
  if (digits && first != std::string::npos && id.size() - first <= 3) return "";
  return "warning: WCNODEID \"" + printable(id) +
         "\" is not a node number from 1 to 999; the activity log written is " +
         printable_path(activity_log_path(context));
}

LogAppender open_activity_log(const RunContext& context) {
  return open_text_for_append(context, activity_log_path(context), Site::ActivityLog);
}

}  // namespace bbs
