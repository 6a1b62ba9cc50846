/*
 * Lookups and ownership for the table's vector of owned records. Find and FindId scan the vector
 * for the first match or return null, Add appends, and Take moves a record out.
 */
#include "manual_controls/gamepad_device.h"

#include <algorithm>
#include <utility>

GamepadDevice* DeviceTable::Find(HANDLE handle) const {
  for (const auto& device : devices_) {
    if (device->handle == handle) return device.get();
  }
  return nullptr;
}

GamepadDevice* DeviceTable::FindId(int32_t device_id) const {
  for (const auto& device : devices_) {
    if (device->device_id == device_id) return device.get();
  }
  return nullptr;
}

GamepadDevice& DeviceTable::Add(std::unique_ptr<GamepadDevice> device) {
  devices_.push_back(std::move(device));
  return *devices_.back();
}

std::unique_ptr<GamepadDevice> DeviceTable::Take(HANDLE handle) {
  const auto found = std::find_if(
      devices_.begin(), devices_.end(),
      [handle](const auto& device) { return device->handle == handle; });
  if (found == devices_.end()) return nullptr;
  std::unique_ptr<GamepadDevice> device = std::move(*found);
  // Erasing shifts only the owning pointers, so every other record keeps its address.
  devices_.erase(found);
  return device;
}
