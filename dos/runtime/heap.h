// The heap between the data and the stack, with operator new and delete over
// it. A request it cannot meet ends the run (library_failures.h): the
// programs have no way on without the memory.
#pragma once

#include <cstddef>

namespace dos {

// The bytes of the largest block that one request could get now.
std::size_t largest_free_block();

}  // namespace dos
