// The C++ library's std::__throw_* functions and the heap's exhaustion, each
// ending the run with a line on standard error.
#include "library_failures.h"

#include <cstring>

#include "dos_calls.h"
#include "process_end.h"

namespace {

// kExitUnforeseenFailure of the programs' statuses.
constexpr int kFailureStatus = 3;

[[noreturn]] void fail(const char* what) {
  std::uint16_t put;
  dos::write(dos::kStandardError, what, static_cast<std::uint16_t>(std::strlen(what)), &put);
  dos::write(dos::kStandardError, "\r\n", 2, &put);
  dos::end_process(kFailureStatus);
}

}  // namespace

namespace dos {

void out_of_memory() {
  fail("Not enough memory");
}

}  // namespace dos

namespace std {

void __throw_bad_alloc() {
  dos::out_of_memory();
}
void __throw_bad_array_new_length() {
  dos::out_of_memory();
}
void __throw_length_error(const char* what) {
  fail(what);
}
void __throw_logic_error(const char* what) {
  fail(what);
}
void __throw_out_of_range(const char* what) {
  fail(what);
}
void __throw_out_of_range_fmt(const char* what, ...) {
  fail(what);
}
void __throw_invalid_argument(const char* what) {
  fail(what);
}
void __throw_bad_optional_access() {
  fail("bad optional access");
}
void __throw_bad_function_call() {
  fail("bad function call");
}

}  // namespace std
