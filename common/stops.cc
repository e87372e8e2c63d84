#include "stops.h"

#include <cctype>
#include <cstdio>

#include "byte_file.h"
#include "console.h"
#include "text_file.h"
#include "text_output.h"

namespace bbs {

void end_run(int status) {
  throw RunEnded{status};
}

std::string location_text(Location location) {
  char text[16];
  std::snprintf(text, sizeof text, "%04X:%04X", static_cast<unsigned>(location.site),
                static_cast<unsigned>(location.step));
  return text;
}

std::string clock_text(const ClockReading& now) {
  int seconds = now.hour * 3600 + now.minute * 60 + now.second + (now.hundredths >= 50 ? 1 : 0);
  char text[16];
  std::snprintf(text, sizeof text, "%02d:%02d:%02d", seconds / 3600 % 100, seconds / 60 % 60,
                seconds % 60);
  return text;
}

std::string date_text(const ClockReading& now) {
  char text[16];
  std::snprintf(text, sizeof text, "%02d-%02d-%02d", now.day % 100, now.month % 100,
                now.year % 100);
  return text;
}

void log_error_and_stop(const RunContext& context, std::string_view message) {
  write_line(*context.console, {"\n", message, "\n", "\a"});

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
  end_run(kExitForeseenStop);
}

void unforeseen_failure_stop(const RunContext& context, Failure failure, Location location) {
  std::string module;
  for (char c : context.program_name)
    module += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  Console& console = *context.console;
  write_line(console, {});
  write_line(console, {failure_message(failure), " in ", "module ", module, " at address ",
                       location_text(location)});
  end_run(kExitUnforeseenFailure);
}

void wait_after_failure(Terminal& terminal, Console& console) {
  if (!terminal.input_is_terminal() || !terminal.output_is_terminal()) return;
  write_line(console, {});
  write_line(console, {"Hit any key to return to system"});
  terminal.wait_for_key();
  write_line(console, {});
}

void wait_after_failure(const RunContext& context) {
  wait_after_failure(*context.platform.terminal, *context.console);
}

}  // namespace bbs
