#include "manual_controls/xinput_match.h"

#include <algorithm>
#include <cmath>

namespace {

// XInput's button bits.
constexpr WORD kDpadUp = 0x0001, kDpadDown = 0x0002, kDpadLeft = 0x0004,
               kDpadRight = 0x0008;
constexpr WORD kGuide = 0x0400;
// HID buttons 1 to 10 of the XInput collection, in order.
constexpr WORD kHidButtonBits[10] = {
    0x1000,  // A
    0x2000,  // B
    0x4000,  // X
    0x8000,  // Y
    0x0100,  // left shoulder
    0x0200,  // right shoulder
    0x0020,  // Back (View)
    0x0010,  // Start (Menu)
    0x0040,  // left stick
    0x0080,  // right stick
};
// Hat directions 0 (up) to 7, clockwise.
constexpr WORD kHatBits[8] = {
    kDpadUp,   kDpadUp | kDpadRight,  kDpadRight, kDpadDown | kDpadRight,
    kDpadDown, kDpadDown | kDpadLeft, kDpadLeft,  kDpadUp | kDpadLeft,
};

// Sticks agree when they lie within this of each other: the two sides round
// and scale differently, and a report may catch a stick mid-move.
constexpr double kStickTolerance = 0.25;

double FromThumb(SHORT value) { return value / 32768.0; }

bool Near(double a, double b) { return std::fabs(a - b) <= kStickTolerance; }

}  // namespace

PadView ViewOfXInput(const XINPUT_GAMEPAD& gamepad) {
  PadView view;
  view.buttons = static_cast<WORD>(gamepad.wButtons & ~kGuide);
  view.left_x = FromThumb(gamepad.sThumbLX);
  view.left_y = FromThumb(gamepad.sThumbLY);
  view.right_x = FromThumb(gamepad.sThumbRX);
  view.right_y = FromThumb(gamepad.sThumbRY);
  return view;
}

PadView ViewOfHid(std::uint32_t buttons_1_to_10, int hat_direction, double x,
                  double y, double rx, double ry) {
  PadView view;
  for (int i = 0; i < 10; ++i) {
    if ((buttons_1_to_10 >> i) & 1u) view.buttons |= kHidButtonBits[i];
  }
  if (hat_direction >= 0 && hat_direction < 8) {
    view.buttons |= kHatBits[hat_direction];
  }
  view.left_x = x;
  view.left_y = -y;
  view.right_x = rx;
  view.right_y = -ry;
  return view;
}

bool SameView(const PadView& a, const PadView& b) {
  return a.buttons == b.buttons && Near(a.left_x, b.left_x) &&
         Near(a.left_y, b.left_y) && Near(a.right_x, b.right_x) &&
         Near(a.right_y, b.right_y);
}

XInputMatcher::Pad& XInputMatcher::Find(std::int32_t pad) {
  for (Pad& entry : pads_) {
    if (entry.id == pad) return entry;
  }
  pads_.push_back(Pad{});
  pads_.back().id = pad;
  return pads_.back();
}

bool XInputMatcher::SlotTaken(int slot) const {
  return std::any_of(pads_.begin(), pads_.end(),
                     [slot](const Pad& p) { return p.slot == slot; });
}

bool XInputMatcher::AnotherPadFits(const Pad& pad,
                                   const PadView& slot_view) const {
  return std::any_of(pads_.begin(), pads_.end(), [&](const Pad& other) {
    return other.id != pad.id && other.slot < 0 &&
           SameView(other.last_seen, slot_view);
  });
}

XInputMatcher::Outcome XInputMatcher::Observe(std::int32_t pad_id,
                                              const PadView& seen,
                                              const Slots& slots) {
  Pad& pad = Find(pad_id);
  pad.last_seen = seen;

  if (pad.slot >= 0) {
    const std::optional<PadView>& state =
        slots[static_cast<std::size_t>(pad.slot)];
    if (state.has_value() && SameView(seen, *state)) {
      pad.mismatches = 0;
      return {pad.slot, true};
    }
    // A slot that lost its pad (or whose read failed) is no match at all.
    if (!state.has_value() || ++pad.mismatches >= kMismatchesToDrop) {
      pad.slot = -1;
      pad.mismatches = 0;
      pad.candidate = -1;
      pad.candidate_reports = 0;
      return {};
    }
    return {pad.slot, false};
  }

  // The one free slot that shows what this pad shows, and no other
  // unmatched pad; ambiguity (two identical idle pads) matches nothing.
  int fitting = -1;
  int fits = 0;
  for (int slot = 0; slot < kSlots; ++slot) {
    if (!slots[static_cast<std::size_t>(slot)].has_value() || SlotTaken(slot))
      continue;
    if (!SameView(seen, *slots[static_cast<std::size_t>(slot)])) continue;
    ++fits;
    fitting = slot;
  }
  if (fits != 1 ||
      AnotherPadFits(pad, *slots[static_cast<std::size_t>(fitting)])) {
    pad.candidate = -1;
    pad.candidate_reports = 0;
    return {};
  }
  pad.candidate_reports =
      pad.candidate == fitting ? pad.candidate_reports + 1 : 1;
  pad.candidate = fitting;
  if (pad.candidate_reports < kReportsToMatch) return {};
  pad.slot = fitting;
  pad.mismatches = 0;
  return {pad.slot, true};
}

int XInputMatcher::MatchedSlot(std::int32_t pad) const {
  for (const Pad& entry : pads_) {
    if (entry.id == pad) return entry.slot;
  }
  return -1;
}

void XInputMatcher::Forget(std::int32_t pad) {
  pads_.erase(std::remove_if(pads_.begin(), pads_.end(),
                             [pad](const Pad& p) { return p.id == pad; }),
              pads_.end());
}
