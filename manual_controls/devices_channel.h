// The "com.kestrovan.ostrel/manual_controls_devices" event channel: which
// controllers are connected and what they are. A listener that arrives late
// first hears of every device already known. It keeps nothing of its own:
// what it tells comes from the handler's device table.
#ifndef MANUAL_CONTROLS_DEVICES_CHANNEL_H_
#define MANUAL_CONTROLS_DEVICES_CHANNEL_H_

#include <flutter/binary_messenger.h>
#include <flutter/encodable_value.h>
#include <flutter/event_channel.h>
#include <flutter/event_sink.h>

#include <cstdint>
#include <memory>

#include "manual_controls/gamepad_device.h"

// Lives on the window's message thread and stays at one address: the stream
// handler that it installs on the channel points back to it.
class DevicesChannel {
 public:
  // `devices` must outlive this object.
  explicit DevicesChannel(const DeviceTable& devices) : devices_(devices) {}
  ~DevicesChannel();

  DevicesChannel(const DevicesChannel&) = delete;
  DevicesChannel& operator=(const DevicesChannel&) = delete;

  // Opens the channel on `messenger`, which must outlive this object.
  void Initialize(flutter::BinaryMessenger* messenger);

  // Sends "onDeviceAdded" for a device just added to the table.
  void OnDeviceAdded(const GamepadDevice& device);
  // Sends "onDeviceNamed" for a device of the table that has its name.
  void OnDeviceNamed(const GamepadDevice& device);
  // Sends "onDeviceRemoved" for a device just taken out of the table.
  void OnDeviceRemoved(int32_t device_id);

 private:
  // Takes the new listener's arguments and tells it of every device already
  // known.
  void Replay(const flutter::EncodableValue* arguments);
  void SendAdded(const GamepadDevice& device);
  void SendNamed(const GamepadDevice& device);
  void Send(flutter::EncodableMap event);

  std::unique_ptr<flutter::EventChannel<flutter::EncodableValue>> channel_;
  std::unique_ptr<flutter::EventSink<flutter::EncodableValue>> event_sink_;
  // The open stream asked for the extended "onDeviceAdded".
  bool extended_ = false;
  // In id order, the order in which a late listener hears of them.
  const DeviceTable& devices_;
};

#endif  // MANUAL_CONTROLS_DEVICES_CHANNEL_H_
