// Telling a report that repeats an earlier one byte for byte, so that its
// parse can be skipped. Many pads send the same report at their full rate
// while they lie still.
#ifndef MANUAL_CONTROLS_REPORT_REPEATS_H_
#define MANUAL_CONTROLS_REPORT_REPEATS_H_

#include <array>
#include <cstddef>
#include <vector>

#include "platform/windows_types.h"

// Keeps, per report ID (a report's first byte; 0 for devices without IDs),
// the last report whose decoding changed nothing. Decoding is a function of
// the report's bytes and the decoding state, so such a report, sent again
// while the state is still the same, cannot change anything either. Any
// report that changes the state makes every kept report stale.
class ReportRepeats {
 public:
  // True when `report` equals the kept report of its ID.
  bool Repeats(const BYTE* report, ULONG length) const;
  // After `report` was decoded: keeps it if decoding it changed nothing,
  // else forgets every kept report.
  void Decoded(const BYTE* report, ULONG length, bool changed_state);

 private:
  // A pad sends one or two input report IDs; more take turns in these.
  static constexpr std::size_t kKept = 4;
  // The first `valid_` are kept reports, at most one per ID. The others
  // keep their capacity, so that steady input allocates nothing.
  std::array<std::vector<BYTE>, kKept> kept_;
  std::size_t valid_ = 0;
  std::size_t next_ = 0;
};

#endif  // MANUAL_CONTROLS_REPORT_REPEATS_H_
