// Telling a report that repeats an earlier one in every field the handler
// reads, so that its parse can be skipped. Many pads send the same report
// at their full rate while they lie still, and some (a DualShock 4) change
// only a counter or their motion sensors from one report to the next.
#ifndef MANUAL_CONTROLS_REPORT_REPEATS_H_
#define MANUAL_CONTROLS_REPORT_REPEATS_H_

#include <array>
#include <cstddef>
#include <vector>

#include "manual_controls/report_field_mask.h"
#include "platform/windows_types.h"

// Keeps, per report ID (a report's first byte; 0 for devices without IDs),
// the last report whose decoding changed nothing. Decoding is a function of
// the report's read fields and the decoding state, so a report that equals
// a kept one in those fields, sent while the state is still the same,
// cannot change anything either. Any report that changes the state makes
// every kept report stale.
class ReportRepeats {
 public:
  // The device's field masks (report_field_mask.h). Reports of an ID
  // without one are compared byte for byte.
  void UseMasks(std::vector<ReportFieldMask> masks);

  // True when `report` equals the kept report of its ID wherever a read
  // field lies.
  bool Repeats(const BYTE* report, ULONG length) const;
  // After `report` was decoded: keeps it if decoding it changed nothing,
  // else forgets every kept report.
  void Decoded(const BYTE* report, ULONG length, bool changed_state);

 private:
  struct Kept {
    // resize() keeps the capacity: steady input allocates nothing.
    std::vector<BYTE> bytes;
    // The mask of its ID, null for a whole-report compare.
    const std::vector<BYTE>* mask = nullptr;
  };
  const std::vector<BYTE>* MaskFor(BYTE report_id) const;

  std::vector<ReportFieldMask> masks_;
  // A pad sends one or two input report IDs; more take turns in these.
  static constexpr std::size_t kKept = 4;
  // The first `valid_` are kept reports, at most one per ID.
  std::array<Kept, kKept> kept_;
  std::size_t valid_ = 0;
  std::size_t next_ = 0;
};

#endif  // MANUAL_CONTROLS_REPORT_REPEATS_H_
