#include "manual_controls/report_repeats.h"

#include <cstdint>
#include <cstring>

namespace {

// A word at a time, through fixed-size copies that the compiler turns into
// plain loads and stores: for a report of a few dozen bytes, calling the C
// runtime's memcmp and memcpy (Wine's msvcrt, for one) costs more than the
// work, and most reports differ from the kept one within the first word.
using Word = std::uint64_t;

bool SameBytes(const BYTE* a, const BYTE* b, std::size_t length) {
  std::size_t i = 0;
  for (; i + sizeof(Word) <= length; i += sizeof(Word)) {
    Word x;
    Word y;
    std::memcpy(&x, a + i, sizeof(Word));
    std::memcpy(&y, b + i, sizeof(Word));
    if (x != y) return false;
  }
  for (; i < length; ++i) {
    if (a[i] != b[i]) return false;
  }
  return true;
}

void CopyBytes(BYTE* to, const BYTE* from, std::size_t length) {
  std::size_t i = 0;
  for (; i + sizeof(Word) <= length; i += sizeof(Word)) {
    Word word;
    std::memcpy(&word, from + i, sizeof(Word));
    std::memcpy(to + i, &word, sizeof(Word));
  }
  for (; i < length; ++i) to[i] = from[i];
}

}  // namespace

bool ReportRepeats::Repeats(const BYTE* report, ULONG length) const {
  for (std::size_t i = 0; i < valid_; ++i) {
    const std::vector<BYTE>& kept = kept_[i];
    if (kept.size() == length && SameBytes(report, kept.data(), length)) {
      return true;
    }
  }
  return false;
}

void ReportRepeats::Decoded(const BYTE* report, ULONG length,
                            bool changed_state) {
  if (changed_state || length == 0) {
    valid_ = 0;
    return;
  }
  // The kept report of its ID, else a free place, else the next in turn.
  std::size_t slot = 0;
  while (slot < valid_ && kept_[slot][0] != report[0]) ++slot;
  if (slot == valid_) {
    if (valid_ < kKept) {
      ++valid_;
    } else {
      slot = next_;
      next_ = (next_ + 1) % kKept;
    }
  }
  // resize() keeps the capacity: steady input allocates nothing.
  kept_[slot].resize(length);
  CopyBytes(kept_[slot].data(), report, length);
}
