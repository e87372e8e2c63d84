// The screen model drawn on a console reached cell by cell (the Windows
// console): each changed cell, scroll and clearing goes to the console's own
// calls as it is, with no escape sequence in between. Rows outside the
// placement and row 25 are never touched.
#pragma once

#include <memory>

#include "platform.h"
#include "screen_placement.h"
#include "screen_renderer.h"

namespace bbs {

std::unique_ptr<ScreenRenderer> make_cell_renderer(const Screen& screen, ConsoleDevice& device,
                                                   ConsoleOptions options,
                                                   const ScreenPlacement& placement);

}  // namespace bbs
