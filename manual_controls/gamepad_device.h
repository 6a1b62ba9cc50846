// One record per connected controller: who it is, what its reports mean and
// what it last sent. Created at discovery and destroyed at removal; the
// input path, the devices channel and the name answers all read the one
// record in the device table.
#ifndef MANUAL_CONTROLS_GAMEPAD_DEVICE_H_
#define MANUAL_CONTROLS_GAMEPAD_DEVICE_H_

#include <flutter/encodable_value.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "manual_controls/controller_layout.h"
#include "manual_controls/device_identity.h"
#include "manual_controls/report_decoder.h"
#include "manual_controls/report_repeats.h"
#include "platform/windows_types.h"

struct GamepadDevice {
  HANDLE handle = nullptr;
  int32_t device_id = 0;
  // What the devices channel tells of it; the name once a query brought it.
  DeviceIdentity identity;
  // The device interface path raw input names it by; empty when it cannot
  // say.
  std::u16string interface_path;
  // Which event is which standard control, when a mapping knows the device
  // (the extended "onDeviceAdded" tells it).
  std::optional<flutter::EncodableMap> standard_layout;
  std::vector<BYTE> preparsed_data;
  ControllerLayout layout;
  DecodingState state;
  ReportRepeats repeats;

  PHIDP_PREPARSED_DATA preparsed() {
    return reinterpret_cast<PHIDP_PREPARSED_DATA>(preparsed_data.data());
  }
};

// The records of the connected controllers, in id order, found by handle
// (every packet) or by id (name answers, the devices channel). A record
// keeps its address until it is taken out.
class DeviceTable {
 public:
  GamepadDevice* Find(HANDLE handle) const;
  GamepadDevice* FindId(int32_t device_id) const;
  // Ids only grow, so adding keeps the id order.
  GamepadDevice& Add(std::unique_ptr<GamepadDevice> device);
  // The record, out of the table; null for a handle that has none.
  std::unique_ptr<GamepadDevice> Take(HANDLE handle);
  void Clear() { devices_.clear(); }

  const std::vector<std::unique_ptr<GamepadDevice>>& devices() const {
    return devices_;
  }

 private:
  // A handful of controllers at most: a scan beats a tree.
  std::vector<std::unique_ptr<GamepadDevice>> devices_;
};

#endif  // MANUAL_CONTROLS_GAMEPAD_DEVICE_H_
