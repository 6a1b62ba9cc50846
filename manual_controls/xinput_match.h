// Which XInput slot, if any, holds the Xbox pad that raw input shows as a
// given device. Raw input and XInput number pads independently, so the
// handler compares what both see at each of the pad's reports: the buttons
// and D-pad, and the sticks' rough position.
//
// Wrong matches are what cost users elsewhere (two identical idle pads; a
// slot that goes away), so a match is taken only when it is certain and
// dropped as soon as it is in doubt; without one, the triggers come from
// the merged axis.
#ifndef MANUAL_CONTROLS_XINPUT_MATCH_H_
#define MANUAL_CONTROLS_XINPUT_MATCH_H_

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "platform/windows_types.h"

// What both sides show of one pad. Buttons use XInput's bits; the sticks
// are -1..1 with up positive on both Y axes, as XInput has them.
struct PadView {
  WORD buttons = 0;
  double left_x = 0.0, left_y = 0.0, right_x = 0.0, right_y = 0.0;
};

// XInput's view of a slot's state; the Guide bit, which raw input does not
// carry, is left out.
PadView ViewOfXInput(const XINPUT_GAMEPAD& gamepad);

// Raw input's view: HID buttons 1 to 10 of the XInput collection (bit n-1
// for button n: A, B, X, Y, LB, RB, Back, Start, left and right stick),
// the hat's direction (0 up, clockwise to 7; -1 centred) and the sticks as
// the HID collection reports them (-1..1, Y pointing down).
PadView ViewOfHid(std::uint32_t buttons_1_to_10, int hat_direction, double x,
                  double y, double rx, double ry);

bool SameView(const PadView& a, const PadView& b);

class XInputMatcher {
 public:
  static constexpr int kSlots = 4;
  // Reports in a row that must agree before a match is taken, and that may
  // disagree before it is dropped.
  static constexpr int kReportsToMatch = 2;
  static constexpr int kMismatchesToDrop = 5;

  using Slots = std::array<std::optional<PadView>, kSlots>;

  struct Outcome {
    int slot = -1;            // the pad's matched slot, or -1
    bool use_xinput = false;  // this report agrees with it
  };

  // One report of `pad`: what raw input shows, and each slot's state
  // (empty where the slot has no pad or its read failed).
  Outcome Observe(std::int32_t pad, const PadView& seen, const Slots& slots);
  // The slot matched to `pad`, or -1.
  int MatchedSlot(std::int32_t pad) const;
  // The pad is gone; its slot is free again.
  void Forget(std::int32_t pad);

 private:
  struct Pad {
    std::int32_t id = 0;
    PadView last_seen;
    int slot = -1;
    int candidate = -1;
    int candidate_reports = 0;
    int mismatches = 0;
  };
  Pad& Find(std::int32_t pad);
  bool SlotTaken(int slot) const;
  // Whether another unmatched pad's last view also fits the slot.
  bool AnotherPadFits(const Pad& pad, const PadView& slot_view) const;

  std::vector<Pad> pads_;
};

#endif  // MANUAL_CONTROLS_XINPUT_MATCH_H_
