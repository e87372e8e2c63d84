#include "stops.h"

#include <cctype>
#include <cstdio>

#include "console.h"
#include "operator_note.h"
#include "passing_lock.h"
#include "text_output.h"

namespace bbs {

std::string location_text(Location location) {
  char text[16];
  std::snprintf(text, sizeof text, "%04X:%04X", static_cast<unsigned>(location.site),
                static_cast<unsigned>(location.step));
  return text;
}

namespace {

std::string_view site_words(Site site) {
  switch (site) {
    case Site::ErrorLog:
      return "Error.log";
    case Site::ActivityLog:
      return "the activity log";
    case Site::ConferenceFile:
      return "ConfDesc.dat";
    case Site::UserFile:
      return "Data\\AllUsers.dat";
    case Site::NodeFileHome:
      return "NodeInfo.dat";
    case Site::NodeFileData:
      return "Data\\NodeInfo.dat";
    case Site::BatchFile:
      return "PreScan.bat";
  }
  return "a file";
}

std::string_view step_words(Step step) {
  switch (step) {
    case Step::Test:
      return "the existence test";
    case Step::Open:
      return "opening";
    case Step::Size:
      return "taking the size";
    case Step::Read:
      return "reading";
    case Step::Write:
      return "writing";
    case Step::Close:
      return "closing";
    case Step::Remove:
      return "removing";
    case Step::Recheck:
      return "checking that the name still holds the file written";
    case Step::Hold:
      return "holding the bytes against other runs";
  }
  return "using it";
}

}  // namespace

std::string location_words(Location location) {
  return std::string(site_words(location.site)) + ", " + std::string(step_words(location.step));
}

namespace {

// Whether the file system's latest account tells of this failure: one that
// no system call gave (a bad position, a short write) has none of its own.
bool told_by(const SystemAccount& account, Failure failure) {
  if (account.kind == FsError::None) return false;
  return failure == failure_of_transfer(account.kind) ||
         failure == failure_of_opening(account.kind, OpeningKind::Shared) ||
         failure == failure_of_opening(account.kind, OpeningKind::Output) ||
         failure == failure_of_removal(account.kind);
}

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

void unforeseen_failure_stop(const RunContext& context, Failure failure, Location location,
                             std::string_view path) {
  std::string module;
  for (char c : context.program_name)
    module += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  Console& console = *context.console;
  write_line(console, {});
  write_line(console, {failure_message(failure), " in ", "module ", module, " at address ",
                       location_text(location)});
  end_run(kExitUnforeseenFailure, failure_account(context, failure, location, path));
}

// A job that is not in the terminal's foreground would be stopped at the
// key wait, and on a console that nobody sees the wait would never end.
void wait_after_failure(Terminal& terminal, Console& console) {
  if (!terminal.input_is_terminal() || !terminal.output_is_terminal()) return;
  if (!terminal.in_foreground() || !terminal.seen_by_a_person()) return;
  write_line(console, {});
  // The cursor waits right after the prompt; the key closes its line.
  write_items(console, {"Hit any key to return to system"});
  console.show();
  terminal.wait_for_key();
  console.end_line();
}

}  // namespace bbs
