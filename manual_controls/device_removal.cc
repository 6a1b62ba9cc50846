// Device removal: the Dart side last heard of a removed device's keys as held
// and its sticks as deflected; it is told they are at rest, then the device
// is forgotten.
#include <cmath>
#include <cstdint>

#include "manual_controls/gamepad_handler.h"

void GamepadHandler::OnDeviceRemoved(HANDLE handle) {
  const auto found = devices_.find(handle);
  if (found == devices_.end()) return;
  const GamepadDevice& device = found->second;
  // Before its first report the Dart side has heard nothing of the device.
  if (device.initialized && event_sink_ != nullptr) {
    SendHatChange(device.device_id, device.last_hat_direction,
                  kHatDirectionNone);
    SendButtonReleases(device);
    SendAxesToRest(device);
  }
  const int32_t device_id = device.device_id;
  devices_.erase(found);
  // The devices channel hears of the removal after the releases.
  name_queries_.Cancel(device_id);
  devices_channel_.OnDeviceRemoved(device_id);
}

void GamepadHandler::SendButtonReleases(const GamepadDevice& device) {
  for (USAGE usage : device.pressed) {
    const int32_t key_code = MapButtonUsage(usage);
    if (key_code >= 0) SendButtonEvent(device.device_id, key_code, false);
  }
}

// One event per usage away from rest, in discovery order. Descriptors of one
// usage share its stored value, and the first of them reads it.
void GamepadHandler::SendAxesToRest(const GamepadDevice& device) {
  for (const AxisDescriptor& axis : device.axes) {
    if (!axis.first_of_usage) continue;
    const LastRawValue& stored = device.last_raw_values[axis.value_slot];
    if (!stored.seen) continue;
    if (std::fabs(NormalizeAxisValue(stored.raw, axis)) >
        kAxisChangeThreshold) {
      SendAxisEvent(device.device_id, axis.axis_id, 0.0);
    }
  }
}
