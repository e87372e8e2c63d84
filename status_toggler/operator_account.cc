// What Ruskelby tells the operator beyond the caller's screen: why nobody
// was found, and the summary that --verbose asks for.
#include "operator_account.h"

#include <string>

#include "numeric_value.h"
#include "operator_note.h"
#include "single.h"
#include "user_file.h"

namespace bbs {

namespace {

std::string whole_number(double value) {
  // The cast drops any fraction, so 2.7 gives "2"; the value must fit a long long.
  return std::to_string(static_cast<long long>(value));
}

}  // namespace

// The causes are tried in order and the first that applies is told. A faulty node number comes
// first, because the later texts print that number as a whole one.
std::string why_not_found(const RunContext& context, const CallerSearch& search) {
  if (std::string fault = node_number_fault(context); !fault.empty()) return fault;
  float node = to_single(numeric_value(context.node_id));
  std::string node_file = printable_path(context.platform.files->shown_path(search.node_path));
  std::string node_words = "node " + whole_number(node);
  Position name_at = field_position(node, kNodeRecordLength, kNodeCallerNameField);
  // Tested before the empty name: a record past the end yields no name either, and would pass for
  // a node with nobody on line.
  if (name_at > static_cast<double>(search.node_file_bytes)) {
    std::uint64_t records = search.node_file_bytes / static_cast<std::uint64_t>(kNodeRecordLength);
    std::string reason = node_words + " is past the end of " + node_file + ", which holds " +
                         std::to_string(records) + " records of " +
                         whole_number(kNodeRecordLength) + " bytes";
    // Nodes count from 0, so 4 records give "nodes 0 to 3". With no records the unsigned
    // subtraction would wrap to a huge number, hence the condition.
    if (records > 0) reason += " (nodes 0 to " + std::to_string(records - 1) + ")";
    return reason;
  }
  if (search.name.empty()) return node_words + " of " + node_file + " is empty: nobody is on line";
  return "caller \"" + printable(search.name) + "\" on " + node_words + " is not in " +
         printable_path(context.platform.files->shown_path(search.user_path)) + " (" +
         whole_number(search.user_count) + (search.user_count == 1 ? " record)" : " records)");
}

void summarize_rotation(const RunContext& context, const StatusStep& step) {
  if (!context.verbose || !context.report) return;
  std::string user_file =
      printable_path(context.platform.files->shown_path(context.data_path + "AllUsers.dat"));
  // Record 3 of 10 going from AM to PM reads "user record 3 of 10: status `AM' moved to `PM'",
  // then the file. The old status passes through printable because it comes from the file's bytes;
  // the new one is a fixed word from rotation_of.
  context.report->summary = "user record " + std::to_string(static_cast<long long>(step.record)) +
                            " of " + std::to_string(static_cast<long long>(step.user_count)) +
                            ": status `" + printable(step.status) + "' " +
                            (step.dry_run ? "would go" : "moved") + " to `" +
                            std::string(step.new_status) + "'; " + user_file +
                            (step.dry_run ? " not written (dry run)" : " written");
}

}  // namespace bbs
