// The stop and the warning for a home that other users may swap files in.
#include "home_trust.h"

#include "console.h"
#include "operator_note.h"
#include "stops.h"
#include "text_output.h"

namespace bbs {

namespace {

// The two cases need different cures: a directory's owner can change its mode bits back at will,
// so for a foreign owner only chown is offered. Otherwise the sticky bit is enough, as it keeps
// users from renaming or removing files of others there.
std::string remedies(const SwappableDirectory& found) {
  std::string path = printable_path(found.path);
  if (found.foreign_owner)
    return "give it to root or to the owner of the home (chown root " + path + ")";
  return "set its sticky bit (chmod +t " + path + ") or remove the write bit (chmod go-w " + path +
         ")";
}

// The match is exact, case included: "Accept" or "1" leaves the stop in force.
bool accepted(const RunContext& context) {
  return context.platform.environment->get(kSharedHomeVariable) == std::string(kSharedHomeAccepted);
}

std::string accepting_word() {
  return std::string(kSharedHomeVariable) + "=" + std::string(kSharedHomeAccepted);
}

}  // namespace

std::string swappable_folder_fault(const RunContext& context,
                                   const std::vector<std::string>& folders) {
  // The search ends at the first fault, so a second bad folder is told only once the first is
  // mended.
  for (const std::string& folder : folders) {
    std::optional<SwappableDirectory> found =
        context.platform.files->first_swappable_directory(context.home_path, folder);
    if (!found) continue;
    return printable_path(found->path) + " is " + found->reason +
           ", so another user may put his own file in place of one this run writes: " +
           remedies(*found);
  }
  return "";
}

void require_safe_batch_folder(const RunContext& context) {
  std::string fault = swappable_folder_fault(context, {context.home_path});
  if (fault.empty()) return;
  // Asked only after a fault is found: a sound home brings no warning even with the variable set.
  if (accepted(context)) {
    warn_operator(context, "warning: " + fault + " (going on, as " + accepting_word() + " says)");
    return;
  }
  std::string reason =
      fault + "; PreScan.bat is not written (" + accepting_word() + " writes it all the same)";
  write_line(*context.console, {"\n", reason, "\n", "\a"});
  end_run(kExitForeseenStop, reason);
}

// The accepting variable is not read here, so setting it does not silence this warning.
void warn_of_swappable_folders(const RunContext& context, const std::vector<std::string>& folders) {
  std::string fault = swappable_folder_fault(context, folders);
  if (!fault.empty()) warn_operator(context, "warning: " + fault);
}

}  // namespace bbs
