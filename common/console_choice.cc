/*
 * Settles the kind of console with two questions to the terminal; output that is no terminal is
 * never asked about escapes.
 */
#include "console_choice.h"

#include "plain_console.h"

namespace bbs {

std::unique_ptr<Console> make_console(Terminal& terminal, ConsoleOptions options) {
  if (!terminal.output_is_terminal()) return std::make_unique<StreamConsole>(terminal);
  if (!terminal.takes_escapes()) return std::make_unique<PlainConsole>(terminal);
  return std::make_unique<ScreenConsole>(terminal, options);
}

}  // namespace bbs
