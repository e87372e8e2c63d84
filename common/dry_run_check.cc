#include "dry_run_check.h"

#include "operator_note.h"

namespace bbs {

void predict_refusals(const RunContext& context, const std::vector<WriteNeed>& needs) {
  // The trust check of a shared home belongs here, before the files: a home
  // that check refuses would stop the real run before any file is written.
  FileSystem& files = *context.platform.files;
  std::string last_refused;
  for (const WriteNeed& need : needs) {
    FsError error = files.may_write(need.path);
    if (error == FsError::None) continue;
    // A folder that takes no new name is told once, for the first file.
    SystemAccount account = files.last_failure();
    if (!account.path.empty() && account.path == last_refused) continue;
    last_refused = account.path;
    Failure failure = failure_of_opening(error, OpeningKind::Shared);
    warn_operator(context, "dry run: " + failure_account(context, failure, need.location));
    if (context.report) context.report->predicted_status = kExitUnforeseenFailure;
  }
}

}  // namespace bbs
