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

// The message for the operator, with the cause the run knows: the one given,
// or for a file not found an unset HOMEPATH, its likelier cause.
std::string stop_reason(const RunContext& context, std::string_view message,
                        std::string_view cause) {
  std::string reason(unframed(message));
  if (cause.empty() && context.home_path.empty() &&
      message.find("Not Found") != std::string_view::npos)
    cause = kNoHomePath;
  if (!cause.empty()) reason += ": " + std::string(cause);
  return reason;
}

void write_entry(const RunContext& context, std::string_view message) {
  std::string path = context.home_path + "Error.log";
  // The test comes first, so that a missing folder or a pipe at the name is
  // reported as the test's. Whatever it finds, the entry is appended: an
  // absent or empty log is written from its start either way, and emptying
  // it first could wipe the entry of another node that stopped just before.
  file_has_data(context, path, Site::ErrorLog);
  TextFile log = open_text_for_append(context, path, Site::ErrorLog);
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
  if (context.dry_run) end_run(kExitForeseenStop, reason + " (dry run: not noted in Error.log)");
  // The operator is told both: why the run stopped, and why the log could not say so.
  RunEnded ended{};
  if (run_until_end([&] { write_entry(context, message); }, &ended))
    end_run(ended.status, reason + ", and Error.log could not note it: " + ended.reason);
  end_run(kExitForeseenStop, reason + " (noted in Error.log)");
}

}  // namespace bbs
