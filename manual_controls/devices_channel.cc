#include "manual_controls/devices_channel.h"

#include <flutter/standard_method_codec.h>

#include <utility>

#include "manual_controls/sink_stream_handler.h"

namespace {

constexpr char kDevicesChannelName[] =
    "com.kestrovan.ostrel/manual_controls_devices";

using flutter::EncodableList;
using flutter::EncodableMap;
using flutter::EncodableValue;

}  // namespace

DevicesChannel::~DevicesChannel() {
  event_sink_.reset();
  if (channel_ != nullptr) {
    // The messenger keeps the stream handler beyond the channel object.
    channel_->SetStreamHandler(nullptr);
    channel_.reset();
  }
}

void DevicesChannel::Initialize(flutter::BinaryMessenger* messenger) {
  if (channel_ != nullptr) channel_->SetStreamHandler(nullptr);
  channel_ = std::make_unique<flutter::EventChannel<EncodableValue>>(
      messenger, kDevicesChannelName,
      &flutter::StandardMethodCodec::GetInstance());
  channel_->SetStreamHandler(
      std::make_unique<SinkStreamHandler>(&event_sink_, [this] { Replay(); }));
}

void DevicesChannel::OnDeviceAdded(DeviceIdentity identity) {
  const int32_t device_id = identity.device_id;
  SendAdded(
      devices_.insert_or_assign(device_id, std::move(identity)).first->second);
}

bool DevicesChannel::OnDeviceNamed(int32_t device_id, std::string name) {
  const auto found = devices_.find(device_id);
  if (found == devices_.end()) return false;
  found->second.name = std::move(name);
  SendNamed(device_id, *found->second.name);
  return true;
}

void DevicesChannel::OnDeviceRemoved(int32_t device_id) {
  if (devices_.erase(device_id) == 0) return;
  Send(EncodableMap{
      {EncodableValue("method"), EncodableValue("onDeviceRemoved")},
      {EncodableValue("deviceId"), EncodableValue(device_id)},
  });
}

void DevicesChannel::SendAdded(const DeviceIdentity& identity) {
  if (event_sink_ == nullptr) return;
  EncodableList axes;
  axes.reserve(identity.axes.size());
  for (int32_t axis_id : identity.axes) axes.emplace_back(axis_id);
  Send(EncodableMap{
      {EncodableValue("method"), EncodableValue("onDeviceAdded")},
      {EncodableValue("deviceId"), EncodableValue(identity.device_id)},
      {EncodableValue("vendorId"), EncodableValue(identity.vendor_id)},
      {EncodableValue("productId"), EncodableValue(identity.product_id)},
      {EncodableValue("versionNumber"),
       EncodableValue(identity.version_number)},
      {EncodableValue("usage"), EncodableValue(identity.usage)},
      {EncodableValue("axes"), EncodableValue(std::move(axes))},
      {EncodableValue("maxButtons"), EncodableValue(identity.max_buttons)},
      {EncodableValue("hasHat"), EncodableValue(identity.has_hat)},
  });
}

void DevicesChannel::SendNamed(int32_t device_id, const std::string& name) {
  Send(EncodableMap{
      {EncodableValue("method"), EncodableValue("onDeviceNamed")},
      {EncodableValue("deviceId"), EncodableValue(device_id)},
      {EncodableValue("name"), EncodableValue(name)},
  });
}

void DevicesChannel::Send(EncodableMap event) {
  if (event_sink_ == nullptr) return;
  event_sink_->Success(EncodableValue(std::move(event)));
}

void DevicesChannel::Replay() {
  // A second listen replaces the stream, and the new one hears of every
  // device again. This runs before the listen call's reply goes out, so the
  // Dart side, which installs its handler first, receives all of it.
  for (const auto& [device_id, identity] : devices_) {
    SendAdded(identity);
    if (identity.name.has_value()) SendNamed(device_id, *identity.name);
  }
}
