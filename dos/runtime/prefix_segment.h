// What the DOS start-up leaves for the program: the segment of its program
// segment prefix (the command tail at 80h, the environment's segment at 2Ch).
#pragma once

#include <cstdint>

extern "C" std::uint16_t dos_prefix_segment;
