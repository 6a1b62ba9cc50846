// The replaced global operator new and delete behind allocation_counter.h.
// Each block carries its size in a header in front of it, so that delete
// can count it out again without a sized delete.
#include "tests/native/soak/allocation_counter.h"

#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <new>

namespace {

std::atomic<std::uint64_t> allocations{0};
std::atomic<std::uint64_t> live_blocks{0};
std::atomic<std::uint64_t> live_bytes{0};
std::atomic<std::uint64_t> peak_live_bytes{0};

// Keeps the block behind it aligned as operator new promises.
constexpr std::size_t kHeader = alignof(std::max_align_t);

void* Allocate(std::size_t size) {
  void* block = std::malloc(kHeader + (size == 0 ? 1 : size));
  if (block == nullptr) return nullptr;
  *static_cast<std::size_t*>(block) = size;
  allocations.fetch_add(1, std::memory_order_relaxed);
  live_blocks.fetch_add(1, std::memory_order_relaxed);
  const std::uint64_t live =
      live_bytes.fetch_add(size, std::memory_order_relaxed) + size;
  std::uint64_t peak = peak_live_bytes.load(std::memory_order_relaxed);
  while (live > peak &&
         !peak_live_bytes.compare_exchange_weak(peak, live,
                                                std::memory_order_relaxed)) {
  }
  return static_cast<char*>(block) + kHeader;
}

void Release(void* pointer) {
  if (pointer == nullptr) return;
  void* block = static_cast<char*>(pointer) - kHeader;
  live_blocks.fetch_sub(1, std::memory_order_relaxed);
  live_bytes.fetch_sub(*static_cast<std::size_t*>(block),
                       std::memory_order_relaxed);
  std::free(block);
}

void* AllocateOrThrow(std::size_t size) {
  void* pointer = Allocate(size);
  if (pointer == nullptr) throw std::bad_alloc();
  return pointer;
}

}  // namespace

namespace ostrel::memory {

HeapCounts CurrentHeapCounts() {
  HeapCounts counts;
  counts.allocations = allocations.load(std::memory_order_relaxed);
  counts.live_blocks = live_blocks.load(std::memory_order_relaxed);
  counts.live_bytes = live_bytes.load(std::memory_order_relaxed);
  counts.peak_live_bytes = peak_live_bytes.load(std::memory_order_relaxed);
  return counts;
}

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
