// The C++ library's std::__throw_* functions and the heap's exhaustion, each
// ending the run with a line on standard error.
#include "library_failures.h"

#include <cstring>

#include "dos_calls.h"
#include "process_end.h"

namespace {

// kExitUnforeseenFailure of the programs' statuses.
constexpr int kFailureStatus = 3;

void (*clean_up_)(void*) = nullptr;
void* clean_up_data = nullptr;

[[noreturn]] void fail(const char* what) {
  if (auto clean_up = clean_up_) {
    clean_up_ = nullptr;  // once, should it fail itself
    clean_up(clean_up_data);
  }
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

void clean_up_at_failure(void (*clean_up)(void* data), void* data) {
  clean_up_ = clean_up;
  clean_up_data = data;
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

// Where the C++ library has nothing to throw without exceptions (a
// std::get of the wrong kind), it aborts.
extern "C" [[noreturn]] void abort() {
  fail("abnormal program termination");
}
