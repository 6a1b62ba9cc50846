// Both triggers of an Xbox pad at once, from the XInput slot that holds the
// pad, for pads whose XInput collection merges them into one axis. Read at
// each of the pad's reports, and only for the extended stream: without a
// match (no XInput, a failing call, a slot that disagrees) the caller keeps
// the split of the merged axis.
#ifndef MANUAL_CONTROLS_XINPUT_TRIGGERS_H_
#define MANUAL_CONTROLS_XINPUT_TRIGGERS_H_

#include <cstdint>
#include <optional>

#include "manual_controls/controller_layout.h"
#include "manual_controls/merged_triggers.h"
#include "manual_controls/report_decoder.h"
#include "manual_controls/xinput_match.h"
#include "platform/xinput_api.h"

// What raw input shows of an XInput collection's pad after its last
// decoded report: buttons 1 to 10, the hat, and the sticks as last
// reported.
PadView HidViewOf(const ControllerLayout& layout, const DecodingState& state);

class XInputTriggers {
 public:
  explicit XInputTriggers(XInputApi& xinput) : xinput_(xinput) {}

  // The triggers of the slot matched to `pad`, which shows `seen`; empty
  // while the pad has no slot that agrees with this report.
  std::optional<TriggerPair> Read(int32_t pad, const PadView& seen);

  // The pad is gone: its slot is free for another.
  void Forget(int32_t pad) { matcher_.Forget(pad); }

 private:
  XInputApi& xinput_;
  XInputMatcher matcher_;
};

#endif  // MANUAL_CONTROLS_XINPUT_TRIGGERS_H_
