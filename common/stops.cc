/*
 * Turns a failed file operation into its report and ends the run. unforeseen_failure_stop writes
 * the message and the hexadecimal location to the console, then hands a fuller account to end_run,
 * which does not return. The key press is a separate step for after the files are closed, so the
 * stop itself does not wait. Nothing here keeps state between calls; a new Site or Step needs its
 * words here as well as its code.
 */
#include "stops.h"

#include <cctype>
#include <cstdio>

#include "console.h"
#include "operator_note.h"
#include "text_output.h"

namespace bbs {

std::string location_text(Location location) {
  // Both halves are 16 bits wide, so neither can exceed four digits: BatchFile with Remove gives
  // 0007:0008, nine characters and the terminator.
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

}  // namespace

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

std::string location_words(Location location) {
  return std::string(site_words(location.site)) + ", " + std::string(step_words(location.step));
}

// The account is of the latest system failure, which need not be the one being reported. It counts
// as the source when its kind, translated as a transfer, as either opening or as a removal, yields
// this very failure. A further translation from FsError needs its own line here, or its failures
// would go unclaimed.
bool told_by(const SystemAccount& account, Failure failure) {
  if (account.kind == FsError::None) return false;
  return failure == failure_of_transfer(account.kind) ||
         failure == failure_of_opening(account.kind, OpeningKind::Shared) ||
         failure == failure_of_opening(account.kind, OpeningKind::Output) ||
         failure == failure_of_removal(account.kind);
}

void unforeseen_failure_stop(const RunContext& context, Failure failure, Location location,
                             std::string_view path) {
  std::string module;
  // toupper is undefined for a negative value other than EOF, hence the unsigned char on the way
  // in.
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
