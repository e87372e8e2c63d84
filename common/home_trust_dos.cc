// The shared home on DOS: one user at one machine, no other local user to
// swap a file in, and no owners or write bits to judge; nothing to check.
#include "home_trust.h"

namespace bbs {

std::string swappable_folder_fault(const RunContext& context,
                                   const std::vector<std::string>& folders) {
  (void)context, (void)folders;
  return "";
}

void require_safe_batch_folder(const RunContext& context) {
  (void)context;
}

void warn_of_swappable_folders(const RunContext& context, const std::vector<std::string>& folders) {
  (void)context, (void)folders;
}

}  // namespace bbs
