// What a dry run checks on DOS beyond the scan: nothing, as the DOS
// platform cannot tell ahead of an opening whether a file may be written
// (FileSystem::may_write answers None); a read-only file or a full disk
// shows only when the real run writes.
#include "dry_run_check.h"

namespace bbs {

void predict_refusals(const RunContext& context, const std::vector<WriteNeed>& needs) {
  (void)context, (void)needs;
}

}  // namespace bbs
