// What Ruskelby tells the operator on DOS: the stop's message alone, and no
// summary for --verbose. The whole account would take the code past its
// 64 KiB segment; the screen and the files are the same as elsewhere.
#include "operator_account.h"

namespace bbs {

std::string why_not_found(const RunContext& context, const CallerSearch& search) {
  (void)context, (void)search;
  return "";
}

void summarize_rotation(const RunContext& context, const StatusStep& step) {
  (void)context, (void)step;
}

}  // namespace bbs
