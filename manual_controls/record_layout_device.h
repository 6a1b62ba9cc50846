// A controller's record as a mapping sees it: the events its inputs arrive
// as on the extended stream.
#ifndef MANUAL_CONTROLS_RECORD_LAYOUT_DEVICE_H_
#define MANUAL_CONTROLS_RECORD_LAYOUT_DEVICE_H_

#include "manual_controls/gamepad_device.h"
#include "manual_controls/layout_device.h"

// Needs the record's identity, layout and interface path. Without its
// button capabilities, a device's button-page buttons are taken to be
// usages 1 to the number it can report at once, as game pads number them.
LayoutDevice LayoutDeviceOf(const GamepadDevice& device);

#endif  // MANUAL_CONTROLS_RECORD_LAYOUT_DEVICE_H_
