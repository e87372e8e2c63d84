// Bytes outside the data segment (the program segment prefix, the
// environment, the text screen at B800h, the BIOS data area at 40h), copied
// in and out by segment and offset.
#pragma once

#include <cstdint>

namespace dos {

void copy_from_far(std::uint16_t segment, std::uint16_t offset, void* to, std::uint16_t count);
void copy_to_far(std::uint16_t segment, std::uint16_t offset, const void* from,
                 std::uint16_t count);

}  // namespace dos
