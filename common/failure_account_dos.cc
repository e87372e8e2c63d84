// The operator's line for an unforeseen failure on DOS: the message, the
// file and DOS's words for the error, or a write cut short, then the file,
// the step and the code of the fatal report. The causes that the run knows
// better, and the wait for another program's hold, are left to the other
// builds: the code of this one must fit one 64 KiB segment.
#include "operator_note.h"
#include "stops.h"

namespace bbs {

std::string failure_account(const RunContext& context, Failure failure, Location location,
                            std::string_view path) {
  SystemAccount account = context.platform.files->last_failure();
  std::string line(failure_message(failure));
  if (told_by(account, failure))
    return line + ": " + printable_path(account.path) + ": " + printable_path(account.reason) +
           " (" + std::string(step_words(location.step)) + "; " + location_text(location) + ")";
  if (!path.empty() && failure == Failure::DiskFull)
    line += ": " + printable_path(path) + ": the write was cut short (no room left)";
  return line + " (" + location_words(location) + "; " + location_text(location) + ")";
}

}  // namespace bbs
