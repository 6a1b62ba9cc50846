// The replaced global operator new and delete behind allocation_counter.h.
// Each block carries its size in a header in front of it, so that delete
// can count it out again without a sized delete.
#include "bench/allocation_counter.h"

#include <cstddef>
#include <cstdlib>
#include <new>

namespace {

// Plain counters: the programs that count run on one thread, and an atomic
// update on every allocation would weigh on the very times they measure.
ostrel::memory::HeapCounts counts;

// Keeps the block behind it aligned as operator new promises.
constexpr std::size_t kHeader = alignof(std::max_align_t);

void* Allocate(std::size_t size) {
  void* block = std::malloc(kHeader + (size == 0 ? 1 : size));
  if (block == nullptr) return nullptr;
  *static_cast<std::size_t*>(block) = size;
  ++counts.allocations;
  ++counts.live_blocks;
  counts.live_bytes += size;
  if (counts.live_bytes > counts.peak_live_bytes) {
    counts.peak_live_bytes = counts.live_bytes;
  }
  return static_cast<char*>(block) + kHeader;
}

void Release(void* pointer) {
  if (pointer == nullptr) return;
  void* block = static_cast<char*>(pointer) - kHeader;
  --counts.live_blocks;
  counts.live_bytes -= *static_cast<std::size_t*>(block);
  std::free(block);
}

void* AllocateOrThrow(std::size_t size) {
  void* pointer = Allocate(size);
  if (pointer == nullptr) throw std::bad_alloc();
  return pointer;
}

}  // namespace

namespace ostrel::memory {

HeapCounts CurrentHeapCounts() { return counts; }

}  // namespace ostrel::memory

// Over-aligned requests keep the library's own operators, which pair with
// each other and are not counted; nothing on the paths measured here makes
// them.
void* operator new(std::size_t size) { return AllocateOrThrow(size); }
void* operator new[](std::size_t size) { return AllocateOrThrow(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  return Allocate(size);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
  return Allocate(size);
}
void operator delete(void* pointer) noexcept { Release(pointer); }
void operator delete[](void* pointer) noexcept { Release(pointer); }
void operator delete(void* pointer, std::size_t) noexcept { Release(pointer); }
void operator delete[](void* pointer, std::size_t) noexcept {
  Release(pointer);
}
void operator delete(void* pointer, const std::nothrow_t&) noexcept {
  Release(pointer);
}
void operator delete[](void* pointer, const std::nothrow_t&) noexcept {
  Release(pointer);
}
