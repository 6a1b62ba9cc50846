// How a fuzz target reports a broken rule: a message, then a crash that
// libFuzzer records with the input that led to it.
#ifndef FUZZ_FAULT_H_
#define FUZZ_FAULT_H_

#include <cstdio>
#include <cstdlib>

namespace ostrel::fuzz {

[[noreturn]] inline void Fault(const char* what) {
  std::fprintf(stderr, "FAULT: %s\n", what);
  std::abort();
}

inline void Require(bool condition, const char* what) {
  if (!condition) Fault(what);
}

}  // namespace ostrel::fuzz

#endif  // FUZZ_FAULT_H_
