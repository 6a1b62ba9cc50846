// The per-device and per-axis records of the game-controller handler.
#ifndef MANUAL_CONTROLS_GAMEPAD_DEVICE_H_
#define MANUAL_CONTROLS_GAMEPAD_DEVICE_H_

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/windows_types.h"

// The hat direction of a device before its first report, of a hat at rest
// (null state), and of any value outside the hat's eight positions.
constexpr int32_t kHatDirectionNone = 255;

// One value usage of a device on the generic-desktop page, as discovery found
// it in the device's input value capabilities.
struct AxisDescriptor {
  USAGE usage = 0;
  int32_t logical_min = 0;
  int32_t logical_max = 0;
  USHORT bit_size = 0;
  // Android motion-event axis number; -1 for the hat, which never uses it.
  int32_t axis_id = 0;
  bool is_hat = false;
  // Normalised to -1..1 around the midpoint instead of 0..1 from the
  // minimum. Set at discovery or by the first sample; never cleared.
  bool centred = false;
  // Where the device keeps this usage's last raw value. Descriptors of one
  // usage share the entry; the hat has none. Set at discovery, so that a
  // report costs no lookup by usage.
  std::size_t value_slot = 0;
  // The first descriptor of its usage in capability order: it made the
  // usage's value slot, and its range alone decides whether the usage is
  // away from rest when the device goes. Set at discovery; never for the hat.
  bool first_of_usage = false;
};

// The raw value first seen or last reported for one axis usage.
struct LastRawValue {
  bool seen = false;
  int32_t raw = 0;
};

// Everything the handler knows about one connected controller. Discovery
// fills the first three fields once; the decoders advance the rest.
struct GamepadDevice {
  std::vector<BYTE> preparsed_data;
  std::vector<AxisDescriptor> axes;
  // Most button usages one input report can hold; 0 without input buttons.
  ULONG button_list_length = 0;
  // Per axis usage, at the descriptors' value slots.
  std::vector<LastRawValue> last_raw_values;
  // Button usages held in the last decoded report, in ascending order. Room
  // for a whole usage list is made at discovery, so that pressing and
  // releasing buttons costs no allocation.
  std::vector<USAGE> pressed;
  int32_t last_hat_direction = kHatDirectionNone;
  // False until the first report has been decoded; that report only records
  // the baseline.
  bool initialized = false;
  int32_t device_id = 0;
};

#endif  // MANUAL_CONTROLS_GAMEPAD_DEVICE_H_
