#include "stops.h"

#include <cctype>
#include <cstdio>

#include "console.h"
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

}  // namespace bbs
