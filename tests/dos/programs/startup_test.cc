// STARTUP.EXE: what the start-up gives main. With a number as its tail it
// ends with that status at once.
#include "check.h"
#include "command_tail.h"

namespace {

unsigned char cleared[512];

struct Constructed {
  int value = 0;
  Constructed() { value = 1234; }
};
Constructed constructed;

struct SaysGoodbye {
  ~SaysGoodbye() { dos_test::say("static destructor ran\r\n"); }
};
SaysGoodbye goodbye;

std::uint16_t segment_of_ds() {
  std::uint16_t s;
  asm volatile("movw %%ds, %0" : "=r"(s));
  return s;
}
std::uint16_t segment_of_ss() {
  std::uint16_t s;
  asm volatile("movw %%ss, %0" : "=r"(s));
  return s;
}
std::uint16_t segment_of_es() {
  std::uint16_t s;
  asm volatile("movw %%es, %0" : "=r"(s));
  return s;
}
std::uint32_t stack_pointer() {
  std::uint32_t sp;
  asm volatile("movl %%esp, %0" : "=r"(sp));
  return sp;
}

std::uint16_t segment_of_cs() {
  std::uint16_t s;
  asm volatile("movw %%cs, %0" : "=r"(s));
  return s;
}

// The critical-error vector, from the interrupt table at 0:0.
std::uint32_t critical_vector() {
  std::uint16_t vector[2];
  dos::copy_from_far(0, 0x24 * 4, vector, 4);
  return (std::uint32_t{vector[1]} << 16) | vector[0];
}

// What calling the vector as DOS does (flags pushed, a far call) gives back
// in AX and BX: AH 3Eh, a read of data on drive C: that may be failed,
// retried or ignored. The far address is static: the push of the flags
// would move one on the stack.
std::uint32_t critical_target;
std::uint32_t critical_answer(std::uint32_t vector) {
  critical_target = vector;
  std::uint16_t ax = 0x3E02, bx = 0x1234;
  asm volatile(
      "pushfw\n\t"
      "lcallw *%[target]"
      : "+a"(ax), "+b"(bx)
      : [target] "m"(critical_target)
      : "memory", "cc");
  return (std::uint32_t{bx} << 16) | ax;
}

}  // namespace

int main(int, char**) {
  const char* tail = dos_test::command_tail();
  if (*tail >= '0' && *tail <= '9') {
    int status = 0;
    for (; *tail >= '0' && *tail <= '9'; ++tail) status = status * 10 + (*tail - '0');
    return status;
  }
  bool all_clear = true;
  for (unsigned char c : cleared) all_clear = all_clear && c == 0;
  dos_test::check(all_clear, "uninitialised data cleared");
  dos_test::check(constructed.value == 1234, "static constructor ran");
  dos_test::check(segment_of_ds() == segment_of_ss() && segment_of_es() == segment_of_ss(),
                  "DS, ES and SS on the data segment");
  dos_test::check(dos_prefix_segment != segment_of_ds(), "prefix segment kept apart");
  std::uint8_t int20[2];
  dos::copy_from_far(dos_prefix_segment, 0, int20, 2);
  dos_test::check(int20[0] == 0xCD && int20[1] == 0x20, "prefix begins with INT 20h");
  dos_test::check(stack_pointer() < 0x10000 && stack_pointer() > 0x100,
                  "stack pointer's upper half zero");
  dos_test::check(dos_test::tail_is("words of the tail"), "command tail read");
  // Not called unless it is the program's: DOS's own answer waits for a key.
  std::uint32_t vector = critical_vector();
  bool ours = vector >> 16 == segment_of_cs();
  dos_test::check(ours, "critical-error vector in the program");
  dos_test::check(ours && critical_answer(vector) == 0x12343E03,
                  "critical error answered fail, the rest kept");
  return dos_test::summary();
}
