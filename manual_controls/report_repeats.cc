#include "manual_controls/report_repeats.h"

#include <cstring>

bool ReportRepeats::Repeats(const BYTE* report, ULONG length) const {
  for (std::size_t i = 0; i < valid_; ++i) {
    const std::vector<BYTE>& kept = kept_[i];
    if (kept.size() == length &&
        std::memcmp(report, kept.data(), length) == 0) {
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
  std::memcpy(kept_[slot].data(), report, length);
}
