#include "manual_controls/report_repeats.h"

#include <algorithm>

bool ReportRepeats::Repeats(const BYTE* report, ULONG length) const {
  if (length == 0) return false;
  for (const Kept& kept : kept_) {
    if (kept.valid && kept.bytes.size() == length &&
        std::equal(report, report + length, kept.bytes.begin())) {
      return true;
    }
  }
  return false;
}

void ReportRepeats::Decoded(const BYTE* report, ULONG length,
                            bool changed_state) {
  if (changed_state || length == 0) {
    for (Kept& kept : kept_) kept.valid = false;
    return;
  }
  // The slot of its report ID, else a stale one, else the next in turn.
  Kept* slot = nullptr;
  for (Kept& kept : kept_) {
    if (kept.valid && kept.bytes[0] == report[0]) slot = &kept;
  }
  if (slot == nullptr) {
    for (Kept& kept : kept_) {
      if (!kept.valid) {
        slot = &kept;
        break;
      }
    }
  }
  if (slot == nullptr) {
    slot = &kept_[next_];
    next_ = (next_ + 1) % kKept;
  }
  slot->bytes.assign(report, report + length);
  slot->valid = true;
}
