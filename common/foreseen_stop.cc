#include "foreseen_stop.h"

#include <string>

#include "byte_file.h"
#include "clock_text.h"
#include "console.h"
#include "operator_note.h"
#include "run_end.h"
#include "stops.h"
#include "text_file.h"
#include "text_output.h"

namespace bbs {

namespace {

// A foreseen message without its frame of asterisks.
std::string_view unframed(std::string_view message) {
  while (!message.empty() && (message.front() == '*' || message.front() == ' '))
    message.remove_prefix(1);
  while (!message.empty() && (message.back() == '*' || message.back() == ' '))
    message.remove_suffix(1);
  return message;
}

// The message for the operator, with the cause the run knows, and for a
// file not found with no HOMEPATH, that likelier cause too.
std::string stop_reason(const RunContext& context, std::string_view message,
                        std::string_view cause) {
  std::string reason(unframed(message));
  std::string causes(cause);
  if (context.home_path.empty() && message.find("Not Found") != std::string_view::npos)
    causes += (causes.empty() ? "" : "; ") + std::string(kNoHomePath);
  if (!causes.empty()) reason += ": " + causes;
  return reason;
}

// Where the entry went: with no HOMEPATH, the log is in the current
// directory, which the operator may not guess.
std::string where_noted(const RunContext& context) {
  if (!context.home_path.empty()) return " (noted in Error.log)";
  return " (noted in " + printable_path(context.platform.files->shown_path("Error.log")) + ")";
}

// A dry run writes no entry, but says when the real run could not have.
std::string dry_run_end(const RunContext& context, const std::string& reason, int* status) {
  std::string path = context.home_path + "Error.log";
  if (context.platform.files->may_write(path) == FsError::None)
    return reason + " (dry run: not noted in Error.log)";
  *status = kExitUnforeseenFailure;
  SystemAccount account = context.platform.files->last_failure();
  return reason + ", and Error.log could not note it: " + printable_path(account.path) + ": " +
         account.reason + " (dry run: not noted in Error.log)";
}

void write_entry(const RunContext& context, std::string_view message) {
  std::string path = context.home_path + "Error.log";
  // The test comes first, so that a missing folder or a pipe at the name is
  // reported as the test's. Whatever it finds, the entry is appended: an
  // absent or empty log is written from its start either way, and emptying
  // it first could wipe the entry of another node that stopped just before.
  file_has_data(context, path, Site::ErrorLog);
  LogAppender log = open_text_for_append(context, path, Site::ErrorLog);
  ClockReading now = context.platform.clock->now();
  write_line(log, {std::string(79, '-')});
  write_line(log, {clock_text(now).substr(0, 5), " ", context.program_name, " Version ",
                   context.version, " on ", date_text(now)});
  write_line(log, {message});
  log.close();
}

}  // namespace

void log_error_and_stop(const RunContext& context, std::string_view message,
                        std::string_view cause) {
  write_line(*context.console, {"\n", message, "\n", "\a"});
  std::string reason = stop_reason(context, message, cause);
  // An Error.log in whatever directory cron or a shell started in would be
  // found by nobody, and might be mistaken for a home's.
  if (context.home_path_unset)
    end_run(kExitForeseenStop, reason + " (not noted in Error.log: HOMEPATH is not set)");
  if (context.dry_run) {
    int status = kExitForeseenStop;
    std::string line = dry_run_end(context, reason, &status);
    end_run(status, line);
  }
  // The operator is told both: why the run stopped, and why the log could not say so.
  RunEnded ended{};
  if (run_until_end([&] { write_entry(context, message); }, &ended))
    end_run(ended.status, reason + ", and Error.log could not note it: " + ended.reason);
  end_run(kExitForeseenStop, reason + where_noted(context));
}

std::string absence(const RunContext& context, std::string_view path, const FileProbe& found) {
  std::string shown = printable_path(context.platform.files->shown_path(path));
  if (!found.exists) return shown + ": missing";
  return shown + ": empty (0 bytes)";
}

}  // namespace bbs
