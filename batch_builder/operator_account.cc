// What Tarvendo tells the operator of its scan.
#include "operator_account.h"

#include "operator_note.h"
#include "prescan_batch.h"

namespace bbs {

namespace {

// Only exactly 1 takes the singular, so 0 gives "0 users". The cast drops the fraction digits
// std::to_string would print for a float, "3.000000".
std::string counted(float count, const char* one, const char* many) {
  return std::to_string(static_cast<long long>(count)) + " " + (count == 1 ? one : many);
}

}  // namespace

void note_refused_name(const RunContext& context, std::uint64_t record, std::string_view name) {
  // The refusal is worked out from the raw name, since its control codes may be the very reason;
  // only the quoted copy goes through printable.
  note_for_operator(context, "user record " + std::to_string(record) + " \"" + printable(name) +
                                 "\" refused: " + batch_line_refusal(name));
}

void summarize_scan(const RunContext& context, float users, const ScanCount& count,
                    const std::string& tag) {
  if (!context.verbose || !context.report) return;
  std::string batch =
      printable_path(context.platform.files->shown_path(context.home_path + "PreScan.bat"));
  std::string outcome = count.requests == 0 ? " removed, nobody asked" : " written";
  // A dry run never creates the batch, so the wording must not claim a change.
  if (context.dry_run)
    outcome = count.requests == 0 ? " would be removed (dry run)" : " would be written (dry run)";
  // The temporary strings behind c_str() live until this whole statement ends, so counted may read
  // them.
  context.report->summary =
      counted(users, "user", "users") + " scanned, " +
      counted(count.requests, (tag + " request").c_str(), (tag + " requests").c_str()) + ", " +
      counted(count.refused, "name refused", "names refused") + "; " + batch + outcome;
}

}  // namespace bbs
