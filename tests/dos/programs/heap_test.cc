// HEAP.EXE: operator new and delete over the heap, and the C++ library's
// containers on it. With the tail "exhaust" it asks for more than the heap
// holds, which ends the run with status 3.
#include "heap.h"

#include <string>
#include <vector>

#include "check.h"
#include "command_tail.h"

namespace {

void blocks_come_back_whole() {
  std::size_t whole = dos::largest_free_block();
  void* blocks[40];
  for (void*& b : blocks) b = ::operator new(100);
  bool apart = true;
  for (int i = 1; i < 40; ++i)
    apart = apart && static_cast<char*>(blocks[i]) - static_cast<char*>(blocks[i - 1]) >= 100;
  dos_test::check(apart, "blocks do not overlap");
  // Every other one first, then the rest: the heap must join them again.
  for (int i = 0; i < 40; i += 2) ::operator delete(blocks[i]);
  dos_test::check(dos::largest_free_block() < whole, "a freed block between used ones stays apart");
  for (int i = 1; i < 40; i += 2) ::operator delete(blocks[i]);
  dos_test::check(dos::largest_free_block() == whole,
                  "freed neighbours joined into the whole heap");
}

void freed_block_used_again() {
  void* first = ::operator new(300);
  ::operator delete(first);
  void* second = ::operator new(200);
  dos_test::check(second == first, "a freed block is used again");
  ::operator delete(second);
}

void containers() {
  std::vector<std::uint32_t> numbers;
  for (std::uint32_t i = 0; i < 1000; ++i) numbers.push_back(i * 7);
  bool kept = true;
  for (std::uint32_t i = 0; i < 1000; ++i) kept = kept && numbers[i] == i * 7;
  dos_test::check(kept, "a growing vector keeps its elements");
  std::string text;
  for (int i = 0; i < 200; ++i) text += "PreScan ";
  dos_test::check(text.size() == 1600 && text.substr(1592) == "PreScan ", "a growing string");
}

}  // namespace

int main(int, char**) {
  if (dos_test::tail_is("exhaust")) {
    dos_test::say("asking for too much\r\n");
    std::vector<char> too_much(dos::largest_free_block() + 1);
    dos_test::say("the heap gave more than it has\r\n");
    return 0;
  }
  std::size_t whole = dos::largest_free_block();
  blocks_come_back_whole();
  freed_block_used_again();
  containers();
  dos_test::check(dos::largest_free_block() == whole, "everything given back");
  return dos_test::summary();
}
