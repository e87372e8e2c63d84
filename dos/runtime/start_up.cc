// The C++ side of the DOS start-up: the static constructors, main, and the
// end of the process with main's status.
#include "prefix_segment.h"
#include "process_end.h"

extern "C" {
std::uint16_t dos_prefix_segment;

using StaticConstructor = void (*)();
extern StaticConstructor __init_array_start[];
extern StaticConstructor __init_array_end[];

[[noreturn]] void dos_start();
}

int main(int argc, char** argv);

[[noreturn]] void dos_start() {
  for (StaticConstructor* c = __init_array_start; c != __init_array_end; ++c) (*c)();
  // The programs read their words from the command tail, not from argv.
  static char program_name[] = "";
  static char* arguments[] = {program_name, nullptr};
  dos::end_process(main(1, arguments));
}
