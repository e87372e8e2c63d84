#include "dry_run_check.h"

#include "operator_note.h"

namespace bbs {

void predict_refusals(const RunContext& context, const std::vector<WriteNeed>& needs) {
  // Hook: the trust check of a shared home (a home in which other users may
  // swap files) is to be asked here, before the files, with its refusal
  // told and the real run's status kept, as a home it refuses stops the
  // real run before any file is written. Until that check is part of the
  // run, the writability of each file is all there is to predict.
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
