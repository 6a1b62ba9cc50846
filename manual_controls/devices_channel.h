// The "com.kestrovan.ostrel/manual_controls_devices" event channel: which
// controllers are connected and what they are. A listener that arrives late
// first hears of every device already known.
#ifndef MANUAL_CONTROLS_DEVICES_CHANNEL_H_
#define MANUAL_CONTROLS_DEVICES_CHANNEL_H_

#include <flutter/binary_messenger.h>
#include <flutter/encodable_value.h>
#include <flutter/event_channel.h>
#include <flutter/event_sink.h>

#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "manual_controls/device_identity.h"

// Lives on the window's message thread and stays at one address: the stream
// handler that it installs on the channel points back to it.
class DevicesChannel {
 public:
  DevicesChannel() = default;
  ~DevicesChannel();

  DevicesChannel(const DevicesChannel&) = delete;
  DevicesChannel& operator=(const DevicesChannel&) = delete;

  // Opens the channel on `messenger`, which must outlive this object.
  void Initialize(flutter::BinaryMessenger* messenger);

  // Sends "onDeviceAdded" and remembers the device.
  void OnDeviceAdded(DeviceIdentity identity);
  // Sends "onDeviceNamed" for a device still known; false for any other.
  bool OnDeviceNamed(int32_t device_id, std::string name);
  // Sends "onDeviceRemoved" for a device known, and forgets it.
  void OnDeviceRemoved(int32_t device_id);

  const std::map<int32_t, DeviceIdentity>& devices() const { return devices_; }

 private:
  // Tells a new listener of every device already known.
  void Replay();
  void SendAdded(const DeviceIdentity& identity);
  void SendNamed(int32_t device_id, const std::string& name);
  void Send(flutter::EncodableMap event);

  std::unique_ptr<flutter::EventChannel<flutter::EncodableValue>> channel_;
  std::unique_ptr<flutter::EventSink<flutter::EncodableValue>> event_sink_;
  // Ordered by id, the order in which a late listener hears of them.
  std::map<int32_t, DeviceIdentity> devices_;
};

#endif  // MANUAL_CONTROLS_DEVICES_CHANNEL_H_
