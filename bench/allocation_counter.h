// Counts the program's heap use through the global operator new and delete,
// which allocation_counter.cc replaces. Link that file into the program
// whose allocations are to be counted, and nowhere else; the program must
// allocate on one thread only.
#ifndef BENCH_ALLOCATION_COUNTER_H_
#define BENCH_ALLOCATION_COUNTER_H_

#include <cstdint>

namespace ostrel::memory {

struct HeapCounts {
  std::uint64_t allocations = 0;  // since the program started
  std::uint64_t live_blocks = 0;
  std::uint64_t live_bytes = 0;
  std::uint64_t peak_live_bytes = 0;
};

HeapCounts CurrentHeapCounts();

}  // namespace ostrel::memory

#endif  // BENCH_ALLOCATION_COUNTER_H_
