// The operator's line for an unforeseen failure, with the causes the run
// knows better than the system's words.
#include <cctype>

#include "operator_note.h"
#include "passing_lock.h"
#include "stops.h"

namespace bbs {

namespace {

// Whether the account is of the lock that every run takes on the batch file
// it writes: another program's hold on the old batch names PreScan.bat.
bool held_by_another_run(const SystemAccount& account) {
  constexpr std::string_view kWritingName = "prescan.new";
  std::string_view path = account.path;
  if (account.kind != FsError::ShareViolation || path.size() < kWritingName.size()) return false;
  std::string_view name = path.substr(path.size() - kWritingName.size());
  for (std::size_t i = 0; i < name.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(name[i])) != kWritingName[i]) return false;
  return path.size() == kWritingName.size() ||
         std::string_view("/\\:").find(path[path.size() - name.size() - 1]) !=
             std::string_view::npos;
}

// What the run knows better than the system's words; empty when nothing.
std::string known_cause(const RunContext& context, const SystemAccount& account, Failure failure,
                        Location location) {
  if (location.site == Site::BatchFile && location.step == Step::Open &&
      failure == Failure::PermissionDenied && held_by_another_run(account))
    return "another run is writing the batch file in this home";
  bool node_file = location.site == Site::NodeFileHome || location.site == Site::NodeFileData;
  if (node_file && failure == Failure::BadRecordNumber) return node_number_fault(context);
  if (context.home_path.empty() && failure == Failure::PathNotFound)
    return std::string(kNoHomePath);
  return "";
}

}  // namespace

// The operator's line: the message, the file as the system was given it and
// why, beside the step and the code of the fatal report.
std::string failure_account(const RunContext& context, Failure failure, Location location,
                            std::string_view path) {
  SystemAccount account = context.platform.files->last_failure();
  std::string step = std::string(step_words(location.step)) + "; " + location_text(location);
  std::string cause = known_cause(context, account, failure, location);
  if (!told_by(account, failure) && !path.empty() && failure == Failure::DiskFull) {
    // The system took part of the write and said nothing: a full disk or
    // the file size limit.
    return std::string(failure_message(failure)) + ": " +
           printable_path(context.platform.files->shown_path(path)) +
           ": the write was cut short (no room left, or the file size limit) (" + step + ")";
  }
  if (!told_by(account, failure)) {
    std::string line = std::string(failure_message(failure));
    if (!cause.empty()) line += ": " + cause;
    return line + " (" + location_words(location) + "; " + location_text(location) + ")";
  }
  if (cause.empty()) cause = printable_path(account.reason);
  cause += waited_words(account.waited_ms);
  return std::string(failure_message(failure)) + ": " + printable_path(account.path) + ": " +
         cause + " (" + step + ")";
}

}  // namespace bbs
