/*
 * Tells the Dart side which controllers are connected, reading every device from the handler's
 * table. Initialize installs a SinkStreamHandler that fills event_sink_ and calls Replay on each
 * listen. Every send is dropped while there is no sink. AddedEvent builds the "onDeviceAdded" map
 * and adds the extended fields only when the open stream asked for them.
 */
#include "manual_controls/devices_channel.h"

#include <flutter/standard_method_codec.h>

#include <cstdint>
#include <utility>
#include <vector>

#include "manual_controls/listen_arguments.h"
#include "manual_controls/sink_stream_handler.h"

namespace {

constexpr char kDevicesChannelName[] =
    "com.kestrovan.ostrel/manual_controls_devices";

using flutter::EncodableList;
using flutter::EncodableMap;
using flutter::EncodableValue;

// Keeps the ids in the order given.
EncodableList IdList(const std::vector<int32_t>& ids) {
  EncodableList list;
  list.reserve(ids.size());
  for (int32_t id : ids) list.emplace_back(id);
  return list;
}

// The one place that says what "onDeviceAdded" tells; the extended stream's
// fields join today's.
EncodableMap AddedEvent(const GamepadDevice& device, bool extended) {
  const DeviceIdentity& identity = device.identity;
  EncodableMap event{
      {EncodableValue("method"), EncodableValue("onDeviceAdded")},
      {EncodableValue("deviceId"), EncodableValue(device.device_id)},
      {EncodableValue("vendorId"), EncodableValue(identity.vendor_id)},
      {EncodableValue("productId"), EncodableValue(identity.product_id)},
      {EncodableValue("versionNumber"),
       EncodableValue(identity.version_number)},
      {EncodableValue("usage"), EncodableValue(identity.usage)},
      {EncodableValue("axes"), EncodableValue(IdList(identity.axes))},
      {EncodableValue("maxButtons"), EncodableValue(identity.max_buttons)},
      {EncodableValue("hasHat"), EncodableValue(identity.has_hat)},
  };
  // Extended keys join the base map; "layout" appears only for a device a mapping knows.
  if (extended) {
    event.emplace(EncodableValue("extendedAxes"),
                  EncodableValue(IdList(identity.extended_axes)));
    event.emplace(EncodableValue("buttons"), EncodableValue(identity.buttons));
    if (device.standard_layout.has_value()) {
      event.emplace(EncodableValue("layout"),
                    EncodableValue(*device.standard_layout));
    }
  }
  return event;
}

}  // namespace

DevicesChannel::~DevicesChannel() {
  event_sink_.reset();
  // channel_ is still null when Initialize never ran.
  if (channel_ != nullptr) {
    // The messenger keeps the stream handler beyond the channel object.
    channel_->SetStreamHandler(nullptr);
    channel_.reset();
  }
}

void DevicesChannel::Initialize(flutter::BinaryMessenger* messenger) {
  // A second Initialize detaches the old channel's handler, whose lambda points here, before the
  // new one is installed.
  if (channel_ != nullptr) channel_->SetStreamHandler(nullptr);
  channel_ = std::make_unique<flutter::EventChannel<EncodableValue>>(
      messenger, kDevicesChannelName,
      &flutter::StandardMethodCodec::GetInstance());
  // On listen the handler stores the sink in event_sink_ and passes the listen arguments to
  // Replay.
  channel_->SetStreamHandler(std::make_unique<SinkStreamHandler>(
      &event_sink_,
      [this](const EncodableValue* arguments) { Replay(arguments); }));
}

void DevicesChannel::OnDeviceAdded(const GamepadDevice& device) {
  SendAdded(device);
}

void DevicesChannel::OnDeviceNamed(const GamepadDevice& device) {
  // A device without a name yet sends nothing; the name arrives later through this call.
  if (device.identity.name.has_value()) SendNamed(device);
}

void DevicesChannel::OnDeviceRemoved(int32_t device_id) {
  Send(EncodableMap{
      {EncodableValue("method"), EncodableValue("onDeviceRemoved")},
      {EncodableValue("deviceId"), EncodableValue(device_id)},
  });
}

void DevicesChannel::SendAdded(const GamepadDevice& device) {
  // Checked before the map is built, so nothing is built when no one listens.
  if (event_sink_ == nullptr) return;
  Send(AddedEvent(device, extended_));
}

void DevicesChannel::SendNamed(const GamepadDevice& device) {
  // Dereferences the name unchecked; both callers test it first.
  Send(EncodableMap{
      {EncodableValue("method"), EncodableValue("onDeviceNamed")},
      {EncodableValue("deviceId"), EncodableValue(device.device_id)},
      {EncodableValue("name"), EncodableValue(*device.identity.name)},
  });
}

void DevicesChannel::Send(EncodableMap event) {
  if (event_sink_ == nullptr) return;
  event_sink_->Success(EncodableValue(std::move(event)));
}

void DevicesChannel::Replay(const EncodableValue* arguments) {
  // Set on every listen, so a new listener that does not ask for the extended stream gets the base
  // "onDeviceAdded" again.
  extended_ = AsksForExtendedStream(arguments);
  // A second listen replaces the stream, and the new one hears of every
  // device again. This runs before the listen call's reply goes out, so the
  // Dart side, which installs its handler first, receives all of it.
  for (const auto& device : devices_.devices()) {
    SendAdded(*device);
    if (device->identity.name.has_value()) SendNamed(*device);
  }
}
