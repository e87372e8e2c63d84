// Where the C++ library would throw (a string too long, memory exhausted):
// with no exceptions in the DOS build, the run ends there, a line on
// standard error saying why, with the status of an unforeseen failure.
#pragma once

namespace dos {

[[noreturn]] void out_of_memory();

}  // namespace dos
