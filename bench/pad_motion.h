// Realistic input for long runs: the report layouts of two real pads and a
// player's hands on them. Sticks wander and jitter around their centre,
// triggers are pulled now and then, the D-pad and the buttons go down and
// up. Seeded, so every run sees the same stream.
#ifndef BENCH_PAD_MOTION_H_
#define BENCH_PAD_MOTION_H_

#include <cstdint>
#include <vector>

#include "bench/stream_seams.h"

namespace ostrel::stream {

// DualShock 4 over USB: report 0x01 of 64 bytes; X, Y, Z, Rz in 8 bits, the
// hat in 4 bits (0..7, 8 at rest), 14 buttons, the triggers on Rx and Ry.
ReportLayout Ds4UsbLayout();
// Xbox One S over Bluetooth: report 0x01 of 17 bytes; X, Y, Z, Rz in 16
// bits, the triggers as 10-bit simulation controls (no axis here), the hat
// as 1..8 with 0 at rest, 15 buttons.
ReportLayout XboxOneSBluetoothLayout();

// What a pad's controls hold at one moment.
struct PadState {
  std::vector<double> values;  // per layout field: -1..1 stick, 0..1 other
  int hat = -1;                // 0..7 clockwise from up; -1 at rest
  std::uint32_t buttons = 0;   // bit i: usage i + 1 held
};

// A state of Ds4UsbLayout(): the sticks' other axes at `sticks`, X at `x`,
// both triggers at `triggers`.
PadState Ds4UsbState(double sticks, double triggers, double x, int hat,
                     std::uint32_t buttons);

// The report bytes of `state` in `layout`.
void WriteReport(const ReportLayout& layout, const PadState& state,
                 BYTE* report);

class PadMotion {
 public:
  PadMotion(ReportLayout layout, std::uint64_t seed);

  const ReportLayout& layout() const { return layout_; }

  // One report's worth of play, written to `report` (layout().length
  // bytes).
  void Next(BYTE* report);
  // Hands off: sticks centred, triggers released, nothing held.
  void Rest(BYTE* report);

  // The D-pad and button events that the reports so far must have caused:
  // every change of a key that has a key code, from the second report on.
  std::uint64_t key_events() const { return key_events_; }

 private:
  void Emit(BYTE* report);
  double Uniform();  // in [0, 1)

  ReportLayout layout_;
  PadState state_;
  std::vector<bool> is_stick_;
  std::vector<double> trigger_target_;
  std::uint64_t random_;
  bool first_ = true;
  int last_hat_ = -1;
  std::uint32_t last_buttons_ = 0;
  std::uint64_t key_events_ = 0;
};

}  // namespace ostrel::stream

#endif  // BENCH_PAD_MOTION_H_
