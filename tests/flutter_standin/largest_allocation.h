// The largest single allocation since the last reset, counted by a replaced
// global operator new. A decoder that trusts a lying length asks for
// gigabytes, which an address-space reservation may grant without complaint,
// so the size asked for is what a test checks.
#ifndef TESTS_FLUTTER_STANDIN_LARGEST_ALLOCATION_H_
#define TESTS_FLUTTER_STANDIN_LARGEST_ALLOCATION_H_

#include <atomic>
#include <cstddef>

extern std::atomic<std::size_t> g_largest_allocation;

#endif  // TESTS_FLUTTER_STANDIN_LARGEST_ALLOCATION_H_
