// Static destructors (__cxa_atexit, __dso_handle) and the end of the process.
#include "process_end.h"

#include "dos_calls.h"

namespace {

// Enough for the programs' function-local statics; one more ends the run at
// once rather than leaving a destructor out silently.
constexpr int kMostDestructors = 32;

struct Destructor {
  void (*run)(void*);
  void* object;
};

Destructor destructors[kMostDestructors];
int destructor_count = 0;

}  // namespace

extern "C" {
void* __dso_handle = &__dso_handle;

// The compiler's own calls of it, made for each static object with a
// destructor, pass every argument on the stack whatever -mregparm says.
__attribute__((regparm(0))) int __cxa_atexit(void (*run)(void*), void* object, void*) {
  if (destructor_count == kMostDestructors) return -1;
  destructors[destructor_count++] = {run, object};
  return 0;
}

int atexit(void (*run)()) {
  return __cxa_atexit(reinterpret_cast<void (*)(void*)>(run), nullptr, nullptr);
}

[[noreturn]] void __cxa_pure_virtual() {
  dos::end_process(3);
}
}

namespace dos {

[[noreturn]] void end_process(int status) {
  while (destructor_count > 0) {
    Destructor d = destructors[--destructor_count];
    d.run(d.object);
  }
  terminate(static_cast<std::uint8_t>(status));
}

}  // namespace dos
