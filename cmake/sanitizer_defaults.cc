// The sanitizers' own defaults in every program of the checked build.
// AddressSanitizer's allocator reads the clock for its timer of handing
// memory back to the system; under the time-faking library that the
// end-to-end runs use, that read allocates inside the allocator and the run
// hangs. Short runs need no such timer, so it is off.
extern "C" const char* __asan_default_options() {
  return "allocator_release_to_os_interval_ms=-1";
}
