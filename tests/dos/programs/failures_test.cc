// FAILURES.EXE: where the C++ library would throw, the run ends with
// status 3. The tail says which: "length" (a string too long), "range" (at()
// past the end).
#include <string>

#include "check.h"
#include "command_tail.h"

int main(int, char**) {
  std::string text = "AM";
  if (dos_test::tail_is("length")) {
    dos_test::say("reserving too much\r\n");
    text.reserve(text.max_size() + 1);
  } else if (dos_test::tail_is("range")) {
    dos_test::say("reading past the end\r\n");
    volatile char c = text.at(5);
    (void)c;
  }
  dos_test::say("not stopped\r\n");
  return 0;
}
