// Which console a run gets: the screen drawn on a terminal, plain text on a
// terminal that takes no escape sequences, or a stream of bytes when
// standard output is redirected. Above all three kinds, which know nothing
// of each other.
#pragma once

#include <memory>

#include "console.h"
#include "platform.h"
#include "screen_renderer.h"

namespace bbs {

std::unique_ptr<Console> make_console(Terminal& terminal, ConsoleOptions options);

}  // namespace bbs
