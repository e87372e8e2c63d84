#include "dry_run_check.h"

#include "operator_note.h"

namespace bbs {

void predict_refusals(const RunContext& context, const std::vector<WriteNeed>& needs) {
  // The trust check of a shared home has been made by then, in a dry run as
  // in the real one: a home it refuses stops both before any file is read.
  FileSystem& files = *context.platform.files;
  for (const WriteNeed& need : needs) {
    FsError error = files.may_write(need.path);
    if (error == FsError::None) continue;
    Failure failure = failure_of_opening(error, OpeningKind::Shared);
    warn_operator(context, "dry run: " + failure_account(context, failure, need.location));
    if (context.report) context.report->predicted_status = kExitUnforeseenFailure;
  }
}

}  // namespace bbs
