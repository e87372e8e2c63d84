// The heap: first fit over a list of free blocks kept in address order, a
// freed block joined with its free neighbours, so that a run's growing
// strings and vectors do not cut the heap into pieces.
#include "heap.h"

#include <cstdint>
#include <new>

#include "library_failures.h"

extern "C" unsigned char __heap_start[], __heap_end[];

namespace dos {

namespace {

// Every block starts with its size, header included; a free one goes on
// with the next free block.
struct Block {
  std::size_t bytes;
  Block* next;
};
constexpr std::size_t kHeader = sizeof(std::size_t);
constexpr std::size_t kSmallest = sizeof(Block);

Block* free_list = nullptr;
bool laid_out = false;

void lay_out() {
  free_list = reinterpret_cast<Block*>(__heap_start);
  free_list->bytes = static_cast<std::size_t>(__heap_end - __heap_start);
  free_list->next = nullptr;
  laid_out = true;
}

unsigned char* end_of(Block* b) {
  return reinterpret_cast<unsigned char*>(b) + b->bytes;
}

void* allocate(std::size_t count) {
  if (!laid_out) lay_out();
  if (count > static_cast<std::size_t>(__heap_end - __heap_start)) out_of_memory();
  std::size_t need = (count + kHeader + 3) & ~std::size_t{3};
  if (need < kSmallest) need = kSmallest;
  for (Block** link = &free_list; *link; link = &(*link)->next) {
    Block* b = *link;
    if (b->bytes < need) continue;
    if (b->bytes - need >= kSmallest) {
      auto* rest = reinterpret_cast<Block*>(reinterpret_cast<unsigned char*>(b) + need);
      rest->bytes = b->bytes - need;
      rest->next = b->next;
      b->bytes = need;
      *link = rest;
    } else {
      *link = b->next;
    }
    return reinterpret_cast<unsigned char*>(b) + kHeader;
  }
  out_of_memory();
}

void release(void* p) {
  if (!p) return;
  auto* b = reinterpret_cast<Block*>(static_cast<unsigned char*>(p) - kHeader);
  Block* before = nullptr;
  Block* after = free_list;
  while (after && after < b) {
    before = after;
    after = after->next;
  }
  b->next = after;
  if (after && end_of(b) == reinterpret_cast<unsigned char*>(after)) {
    b->bytes += after->bytes;
    b->next = after->next;
  }
  if (!before) {
    free_list = b;
  } else if (end_of(before) == reinterpret_cast<unsigned char*>(b)) {
    before->bytes += b->bytes;
    before->next = b->next;
  } else {
    before->next = b;
  }
}

}  // namespace

std::size_t largest_free_block() {
  if (!laid_out) lay_out();
  std::size_t largest = 0;
  for (Block* b = free_list; b; b = b->next)
    if (b->bytes > largest) largest = b->bytes;
  return largest > kHeader ? largest - kHeader : 0;
}

}  // namespace dos

void* operator new(std::size_t count) {
  return dos::allocate(count);
}
void* operator new[](std::size_t count) {
  return dos::allocate(count);
}
void operator delete(void* p) noexcept {
  dos::release(p);
}
void operator delete[](void* p) noexcept {
  dos::release(p);
}
void operator delete(void* p, std::size_t) noexcept {
  dos::release(p);
}
void operator delete[](void* p, std::size_t) noexcept {
  dos::release(p);
}
