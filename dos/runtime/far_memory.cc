// The far copies of far_memory.h, by REP MOVSB with DS or ES on the far
// segment for the one instruction.
#include "far_memory.h"

namespace dos {

void copy_from_far(std::uint16_t segment, std::uint16_t offset, void* to, std::uint16_t count) {
  std::uint32_t source = offset, bytes = count;
  asm volatile("pushw %%ds\n\tmovw %w[segment], %%ds\n\trep movsb\n\tpopw %%ds"
               : "+S"(source), "+D"(to), "+c"(bytes)
               : [segment] "r"(segment)
               : "memory");
}

void copy_to_far(std::uint16_t segment, std::uint16_t offset, const void* from,
                 std::uint16_t count) {
  std::uint32_t target = offset, bytes = count;
  asm volatile("pushw %%es\n\tmovw %w[segment], %%es\n\trep movsb\n\tpopw %%es"
               : "+S"(from), "+D"(target), "+c"(bytes)
               : [segment] "r"(segment)
               : "memory");
}

}  // namespace dos
