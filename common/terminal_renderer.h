// The screen model drawn on a terminal as escape sequences. Only sequences
// of its own and the glyphs of the cells reach the terminal: a host byte is
// never sent as it is. The window scrolls inside a scroll region, so that the
// row below it (row 25) and every terminal row outside the screen stay as
// they are.
#pragma once

#include <memory>

#include "platform.h"
#include "screen_placement.h"
#include "screen_renderer.h"

namespace bbs {

std::unique_ptr<ScreenRenderer> make_terminal_renderer(const Screen& screen, Terminal& terminal,
                                                       ConsoleOptions options,
                                                       const ScreenPlacement& placement);

}  // namespace bbs
