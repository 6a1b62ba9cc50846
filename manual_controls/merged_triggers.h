// The two triggers of an Xbox pad seen through its XInput HID collection
// (an interface path with "IG_"), where Windows merges them into one Z axis.
#ifndef MANUAL_CONTROLS_MERGED_TRIGGERS_H_
#define MANUAL_CONTROLS_MERGED_TRIGGERS_H_

#include <cstdint>
#include <string>
#include <vector>

#include "manual_controls/controller_layout.h"
#include "platform/windows_types.h"

// Where the extended stream carries the two triggers of a merged axis:
// AXIS_LTRIGGER and AXIS_RTRIGGER.
inline constexpr int32_t kLeftTriggerAxis = 17;
inline constexpr int32_t kRightTriggerAxis = 18;

// True for the collection's shape: X, Y, Rx, Ry and one Z on the generic
// desktop page, no Rz, no other axis, nothing on the Simulation Controls
// page. Some Bluetooth Xbox pads carry "IG_" in their path but describe
// their own report, with a stick on Z; splitting theirs would break it.
bool HasMergedTriggerShape(const std::vector<HIDP_VALUE_CAPS>& value_caps);

// The collection's interface path names it with "&IG_" (case aside).
bool IsXInputCollectionPath(const std::u16string& interface_path);

// Flags the layout's Z as the merged trigger axis of a pad that is named
// `interface_path` and whose capabilities are `value_caps`, when both say it
// is an XInput collection; leaves any other layout alone.
void MarkMergedTriggers(const std::u16string& interface_path,
                        const std::vector<HIDP_VALUE_CAPS>& value_caps,
                        ControllerLayout& layout);

struct TriggerPair {
  double left = 0.0;  // 0 released .. 1 fully pressed
  double right = 0.0;
};

// The half of Z above its rest is the left trigger, the half below it the
// right, each 0..1. Both pressed alike read as neither: the collection
// itself has lost the difference.
TriggerPair SplitMergedTriggers(ULONG raw_z, LONG logical_min,
                                LONG logical_max);

// Whether triggers read from the pad's XInput slot fit the report's merged
// axis, which holds their difference exactly. XInput can lag the report
// that raw input delivers (Wine's XInput reads its pads on a thread of its
// own); read too early, the slot still shows the triggers as they were, and
// a trigger just pressed alone would go unheard until the pad sends again.
bool FitsMergedAxis(const TriggerPair& from_xinput, const TriggerPair& split);

#endif  // MANUAL_CONTROLS_MERGED_TRIGGERS_H_
