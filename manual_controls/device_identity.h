// What the Dart side hears about a controller besides its input: who made it,
// what it is called and what it has.
#ifndef MANUAL_CONTROLS_DEVICE_IDENTITY_H_
#define MANUAL_CONTROLS_DEVICE_IDENTITY_H_

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "manual_controls/controller_layout.h"
#include "platform/raw_input_api.h"
#include "platform/windows_types.h"

struct DeviceIdentity {
  // From raw input's device information; 0 when it cannot say.
  int32_t vendor_id = 0;
  int32_t product_id = 0;
  int32_t version_number = 0;
  // The top-level collection's usage: 4 joystick, 5 game pad.
  int32_t usage = 0;
  // Axis ids in discovery order, each once, without the hat; the extended
  // stream's own axes apart.
  std::vector<int32_t> axes;
  std::vector<int32_t> extended_axes;
  int32_t max_buttons = 0;
  // Button-page usages the device has (the extended stream's "buttons").
  int32_t buttons = 0;
  bool has_hat = false;
  // The product string, once a query has brought it.
  std::optional<std::string> name;
};

// The identity of a discovered device: ids and usage from raw input, which
// keeps them without device I/O, and what it has from its layout. A call
// that fails leaves its fields at 0 and never fails discovery.
DeviceIdentity ReadDeviceIdentity(RawInputApi& raw_input, HANDLE handle,
                                  const ControllerLayout& layout);

// Longer than any interface path Windows makes; a size beyond it is taken
// for a broken answer rather than allocated.
inline constexpr UINT kMaxInterfacePathUnits = 32768;

// The device interface path that opens the device; empty when raw input
// cannot name it.
std::u16string ReadInterfacePath(RawInputApi& raw_input, HANDLE handle);

#endif  // MANUAL_CONTROLS_DEVICE_IDENTITY_H_
