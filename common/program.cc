#include "program.h"

#include <optional>

#include "command_line.h"
#include "console_choice.h"
#include "operator_note.h"
#include "passing_lock.h"
#include "program_options.h"
#include "run_end.h"
#include "start_up.h"
#include "stops.h"

namespace bbs {

namespace {

// The screen copy that redirected output keeps (Tarvendo.out) is the only
// place a fatal report shows: its loss is said where cron reads it.
void note_lost_screen_copy(Terminal& terminal, std::string_view program_name) {
  terminal.flush();
  FsError error = terminal.output_error();
  if (error == FsError::None) return;
  // The system's words tell a closed pipe from a full disk.
  std::string reason = terminal.output_error_reason();
  note_for_operator(terminal, program_name,
                    std::string("the screen copy could not be written to standard output: ") +
                        std::string(failure_message(failure_of_transfer(error))) +
                        (reason.empty() ? "" : ": " + reason));
}

// The end of the run told on standard error, once the screen is done: the
// warnings on the way, then the stop, or the summary asked for. A stop goes
// to the system log too when asked, or when standard error is the journal.
void tell_run_end(Terminal& terminal, std::string_view program_name, const CommandLine& line,
                  const RunReport& report, const std::string& stop) {
  for (const std::string& note : report.notes) tell_operator(terminal, program_name, note);
  if (stop.empty()) {
    if (line.verbose && !report.summary.empty())
      tell_operator(terminal, program_name, report.summary);
    return;
  }
  tell_operator(terminal, program_name, stop);
  if (line.syslog || terminal.error_is_journal())
    terminal.system_log(command_name(program_name), stop);
}

// The operator's word for how long a passing lock is waited out.
void set_lock_wait(const Platform& platform) {
  std::uint32_t wait = kDefaultLockWaitMilliseconds;
  if (std::optional<std::string> word = platform.environment->get(kLockWaitWord)) {
    std::optional<std::uint32_t> asked = lock_wait_from_word(*word);
    if (!asked)
      end_run(kExitForeseenStop, std::string(kLockWaitWord) + "=\"" + printable_path(*word) +
                                     "\" is not a whole number of seconds from 0 to " +
                                     std::to_string(kLongestLockWaitSeconds));
    wait = *asked;
  }
  platform.files->wait_for_passing_locks(wait);
}

}  // namespace

int run_program(const ProgramTexts& texts, std::string_view command_tail, const Platform& platform,
                RunFlow flow) {
  CommandLine line = read_command_line(command_tail);
  if (OptionAnswer option = line.answer; option != OptionAnswer::None) {
    // A help that did not reach its reader (a full disk, a closed pipe) is a failure.
    for (const std::string& line : option_answer(texts, option))
      if (!platform.terminal->plain_line(StandardStream::Output, line))
        return kExitAnswerNotWritten;
    return kExitNormal;
  }
  std::optional<std::string> no_color = platform.environment->get("NO_COLOR");
  ConsoleOptions options;
  options.colour = !no_color || no_color->empty();
  std::unique_ptr<Console> console = make_console(*platform.terminal, options);
  int status = kExitNormal;
  RunReport report;
  std::string stop;
  RunEnded ended{};
  bool stopped = run_until_end(
      [&] {
        set_lock_wait(platform);
        RunContext context = build_run_context(texts, line, platform, *console);
        context.report = &report;
        flow(context);
        status = report.predicted_status;
      },
      &ended);
  if (stopped) {
    status = ended.status;
    stop = ended.reason;
  }
  // Every file of the run is closed by now; only the key press is left.
  if (!stop.empty() && status == kExitUnforeseenFailure)
    wait_after_failure(*platform.terminal, *console);
  console->finish();
  tell_run_end(*platform.terminal, texts.program_name, line, report, stop);
  note_lost_screen_copy(*platform.terminal, texts.program_name);
  return status;
}

int run_on_host(const ProgramTexts& texts, int argc, char** argv, RunFlow flow) {
  HostPlatform host;
  return run_program(texts, host.command_tail(argc, argv), host.platform(), flow);
}

}  // namespace bbs
