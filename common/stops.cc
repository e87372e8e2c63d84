#include "stops.h"

#include <cctype>
#include <cstdio>

#include "byte_file.h"
#include "console.h"
#include "text_file.h"
#include "text_output.h"

namespace bbs {

void end_run(int status, std::string reason) {
  throw RunEnded{status, std::move(reason)};
}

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
  }
  return "using it";
}

// A foreseen message without its frame of asterisks.
std::string_view unframed(std::string_view message) {
  while (!message.empty() && (message.front() == '*' || message.front() == ' '))
    message.remove_prefix(1);
  while (!message.empty() && (message.back() == '*' || message.back() == ' '))
    message.remove_suffix(1);
  return message;
}

}  // namespace

std::string location_words(Location location) {
  return std::string(site_words(location.site)) + ", " + std::string(step_words(location.step));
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
  end_run(kExitForeseenStop, std::string(unframed(message)) + " (noted in Error.log)");
}

void unforeseen_failure_stop(const RunContext& context, Failure failure, Location location) {
  std::string module;
  for (char c : context.program_name)
    module += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  Console& console = *context.console;
  write_line(console, {});
  write_line(console, {failure_message(failure), " in ", "module ", module, " at address ",
                       location_text(location)});
  end_run(kExitUnforeseenFailure, std::string(failure_message(failure)) + " (" +
                                      location_words(location) + "; " + location_text(location) +
                                      ")");
}

void wait_after_failure(Terminal& terminal, Console& console) {
  if (!terminal.input_is_terminal() || !terminal.output_is_terminal()) return;
  write_line(console, {});
  // The cursor waits right after the prompt; the key closes its line.
  write_items(console, {"Hit any key to return to system"});
  console.show();
  terminal.wait_for_key();
  console.end_line();
}

void wait_after_failure(const RunContext& context) {
  wait_after_failure(*context.platform.terminal, *context.console);
}

}  // namespace bbs
