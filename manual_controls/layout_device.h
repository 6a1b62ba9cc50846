// A controller as a mapping sees it: who it is and the events its inputs
// arrive as in the extended stream. Filled from the controller's record.
#ifndef MANUAL_CONTROLS_LAYOUT_DEVICE_H_
#define MANUAL_CONTROLS_LAYOUT_DEVICE_H_

#include <cstdint>
#include <string>
#include <vector>

#include "manual_controls/controller_layout.h"
#include "manual_controls/mapping_line.h"
#include "manual_controls/standard_controls.h"
#include "platform/windows_types.h"

struct LayoutAxis {
  USAGE usage_page = 0;
  USAGE usage = 0;
  // The axis id its events carry.
  int32_t axis_id = 0;
  // How the stream normalises it: around the midpoint from the start, or
  // from its minimum unless its first sample lies near the midpoint.
  Centring centring = Centring::kMidpoint;
  // A merged trigger axis, whose halves arrive on axes of their own (the
  // half above rest, the half below); the whole axis arrives on none.
  bool split_into_triggers = false;
};

struct LayoutButton {
  USAGE usage_page = 0;
  USAGE usage = 0;
  // The "button" and "keyCode" its events carry (-1: no key code).
  int32_t button = 0;
  int32_t key_code = -1;
};

struct LayoutDevice {
  uint16_t vendor = 0;
  uint16_t product = 0;
  // The device interface path that raw input names it by.
  std::u16string interface_path;
  // In discovery order, without the hat.
  std::vector<LayoutAxis> axes;
  std::vector<LayoutButton> buttons;
  bool has_hat = false;
};

// The event that carries one control on one device.
struct ResolvedControl {
  enum class Kind : uint8_t { kNone, kButton, kDpadKey, kAxis };
  Kind kind = Kind::kNone;
  int32_t button = 0;     // kButton
  int32_t key_code = -1;  // kButton, kDpadKey
  int32_t axis_id = 0;    // kAxis
  // Where the axis sits, as the stream normalises it, when the control is
  // let go: -1 or 0, or 1 for a trigger that runs the other way.
  int32_t rest = 0;
  AxisHalf half = AxisHalf::kWhole;
  bool invert = false;
};

// What `source` names on `device` for `control`; kNone when the device lacks
// it or no one event can carry it.
ResolvedControl ResolveControl(const MappingSource& source,
                               StandardControl control,
                               const LayoutDevice& device);

// Whether every input the mapping names is on the device.
bool MappingFits(const ControllerMapping& mapping, const LayoutDevice& device);

#endif  // MANUAL_CONTROLS_LAYOUT_DEVICE_H_
