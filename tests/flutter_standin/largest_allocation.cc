// The replaced operators live in a file of their own: inlined into a test's
// code, g++ 12 at -O2 takes the free() below for a mismatch with new.
#include "largest_allocation.h"

#include <cstdlib>
#include <new>

std::atomic<std::size_t> g_largest_allocation{0};

void* operator new(std::size_t size) {
  std::size_t largest = g_largest_allocation.load();
  while (size > largest &&
         !g_largest_allocation.compare_exchange_weak(largest, size)) {
  }
  if (void* memory = std::malloc(size == 0 ? 1 : size)) {
    return memory;
  }
  throw std::bad_alloc();
}

void operator delete(void* memory) noexcept { std::free(memory); }

void operator delete(void* memory, std::size_t) noexcept { std::free(memory); }
