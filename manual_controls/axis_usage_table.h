// Which generic-desktop value usages become axes, and under which Android
// motion-event axis number.
#ifndef MANUAL_CONTROLS_AXIS_USAGE_TABLE_H_
#define MANUAL_CONTROLS_AXIS_USAGE_TABLE_H_

#include <cstdint>

#include "manual_controls/hid_usages.h"
#include "platform/windows_types.h"

struct AxisUsage {
  USAGE usage;
  int32_t axis_id;
  bool centred;
};

// Z and Rz start out as the triggers (17 and 18, resting at their minimum);
// pads that put the right stick there are recognised by centre detection on
// their first sample. Sliders, dials and wheels (0x36..0x38) are not listed
// and get no axis.
inline constexpr AxisUsage kAxisUsages[] = {
    {0x30, 0, true},               // X: left stick
    {0x31, 1, true},               // Y: left stick
    {0x32, 17, false},             // Z: left trigger
    {0x33, 11, true},              // Rx: right stick
    {0x34, 12, true},              // Ry: right stick
    {0x35, 18, false},             // Rz: right trigger
    {kHatSwitchUsage, -1, false},  // hat: D-pad keys, never an axis event
};

constexpr const AxisUsage* FindAxisUsage(USAGE usage) {
  for (const AxisUsage& entry : kAxisUsages) {
    if (entry.usage == usage) return &entry;
  }
  return nullptr;
}

#endif  // MANUAL_CONTROLS_AXIS_USAGE_TABLE_H_
