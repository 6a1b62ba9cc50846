/*
 * Builds raw input's view of a pad from its decoded state and reads both triggers from the XInput
 * slot matched to that pad. HidViewOf gathers the first X, Y, Rx and Ry axes of the
 * generic-desktop page, buttons 1 to 10 and the hat, then hands them to ViewOfHid. Read polls
 * XInput, gives both views to the matcher, and returns triggers only when the matcher says this
 * report agrees. The matcher keeps its state across calls, so Read belongs at each of the pad's
 * reports.
 */
#include "manual_controls/xinput_triggers.h"

#include <array>
#include <cstddef>

#include "manual_controls/hid_usages.h"

namespace {

// Stick usages on the generic-desktop page; the switch below puts them in the sticks array as 0 to
// 3.
constexpr USAGE kX = 0x30, kY = 0x31, kRx = 0x33, kRy = 0x34;
// Buttons above 10 are not compared, as ViewOfHid takes only buttons 1 to 10.
constexpr USAGE kLastMatchedButton = 10;

}  // namespace

PadView HidViewOf(const ControllerLayout& layout, const DecodingState& state) {
  double sticks[4] = {};  // X, Y, Rx, Ry
  for (std::size_t i = 0; i < layout.axes.size(); ++i) {
    const AxisDescriptor& axis = layout.axes[i];
    // Only the first axis of each usage counts, so a collection that repeats a usage still gives
    // one reading per stick.
    if (!axis.first_of_usage || axis.usage_page != kGenericDesktopPage) {
      continue;
    }
    int stick = -1;
    switch (axis.usage) {
      case kX:
        stick = 0;
        break;
      case kY:
        stick = 1;
        break;
      case kRx:
        stick = 2;
        break;
      case kRy:
        stick = 3;
        break;
      default:
        // Inside the switch, continue applies to the for loop, so any other usage is skipped.
        continue;
    }
    const LastRawValue& stored = state.last_raw_values[axis.value_slot];
    // An axis not yet reported leaves its stick at 0, the centre.
    if (stored.seen) {
      sticks[stick] =
          NormalizeAxisValue(stored.raw, axis, state.centred[i] != 0);
    }
  }
  uint32_t buttons = 0;
  // Usage n sets bit n-1; for example usage 8 sets bit 7 (0x80), and usage 0 or anything above 10
  // sets nothing.
  for (USAGE usage : state.pressed) {
    if (usage >= 1 && usage <= kLastMatchedButton) buttons |= 1u << (usage - 1);
  }
  // A stored direction at or above kHatDirections reads as centred, -1.
  const int hat = state.last_hat_direction < kHatDirections
                      ? static_cast<int>(state.last_hat_direction)
                      : -1;
  return ViewOfHid(buttons, hat, sticks[0], sticks[1], sticks[2], sticks[3]);
}

std::optional<TriggerPair> XInputTriggers::Read(int32_t pad,
                                                const PadView& seen) {
  // A matched pad reads its own slot only; an unmatched one every slot,
  // to find its own among them.
  const int matched = matcher_.MatchedSlot(pad);
  // A slot that was skipped or whose call failed stays empty, which the matcher takes as no pad
  // there.
  XInputMatcher::Slots slots;
  std::array<XINPUT_STATE, XInputMatcher::kSlots> states{};
  for (int slot = 0; slot < XInputMatcher::kSlots; ++slot) {
    if (matched >= 0 && slot != matched) continue;
    XINPUT_STATE& state = states[static_cast<std::size_t>(slot)];
    if (xinput_.XInputGetState(static_cast<DWORD>(slot), &state) ==
        ERROR_SUCCESS) {
      slots[static_cast<std::size_t>(slot)] = ViewOfXInput(state.Gamepad);
    }
  }
  const XInputMatcher::Outcome outcome = matcher_.Observe(pad, seen, slots);
  // The next line indexes states by outcome.slot, so it relies on Observe naming a slot whenever
  // use_xinput is set.
  if (!outcome.use_xinput) return std::nullopt;
  const XINPUT_GAMEPAD& gamepad =
      states[static_cast<std::size_t>(outcome.slot)].Gamepad;
  // XInput triggers run 0 to 255; dividing gives 0 to 1, e.g. 128 becomes about 0.502.
  return TriggerPair{gamepad.bLeftTrigger / 255.0,
                     gamepad.bRightTrigger / 255.0};
}
