// No note of a refused name and no summary for --verbose on DOS: the screen
// and the files are the same as elsewhere, and the code stays within its
// 64 KiB segment.
#include "operator_account.h"

namespace bbs {

void note_refused_name(const RunContext& context, std::uint64_t record, std::string_view name) {
  (void)context, (void)record, (void)name;
}

void summarize_scan(const RunContext& context, float users, const ScanCount& count,
                    const std::string& tag) {
  (void)context, (void)users, (void)count, (void)tag;
}

}  // namespace bbs
