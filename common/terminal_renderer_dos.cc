// On DOS the console is always the PC's text screen, reached cell by cell
// (platform/terminal_dos.cc): there is no terminal of escape sequences, and
// the screen goes to the cell renderer.
#include "cell_renderer.h"
#include "terminal_renderer.h"

namespace bbs {

std::unique_ptr<ScreenRenderer> make_terminal_renderer(const Screen& screen, Terminal& terminal,
                                                       ConsoleOptions options,
                                                       const ScreenPlacement& placement) {
  return make_cell_renderer(screen, *terminal.console_device(), options, placement);
}

}  // namespace bbs
