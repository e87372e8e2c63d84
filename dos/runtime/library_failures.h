// Where the C++ library would throw (a string too long, memory exhausted):
// with no exceptions in the DOS build, the run ends there, a line on
// standard error saying why, with the status of an unforeseen failure.
#pragma once

namespace dos {

[[noreturn]] void out_of_memory();

// What such an end does first, as the end of a run does it: the files
// closed, the unfinished ones taken back. Null for nothing.
void clean_up_at_failure(void (*clean_up)(void* data), void* data);

}  // namespace dos
