/*
 * Records a session by sitting between the game-pad handler and a line writer. Raw input goes to
 * the handler; OnPacket captures each HID packet's whole reports, and OnXInputCall adds the XInput
 * calls made while that packet is handled. Once the device has a record, these become one packet
 * line. Events that the handler sends during a packet are held and written after that packet line.
 * Device-channel events produce device and product lines, and removals from Windows produce
 * removal lines. Stop destroys the handler, after which raw input and device changes are ignored.
 */
#include "tools/record/recorder.h"

#include <algorithm>
#include <nlohmann/json.hpp>
#include <utility>

#include "manual_controls/merged_triggers.h"
#include "platform/raw_hid_packet.h"

namespace record {
namespace {

constexpr char kInputChannel[] = "com.kestrovan.ostrel/manual_controls";
constexpr char kDevicesChannel[] =
    "com.kestrovan.ostrel/manual_controls_devices";

}  // namespace

Recorder::Recorder(Seams seams, ReadParser read_parser,
                   std::function<void(const std::string&)> write_line,
                   std::function<std::int64_t()> microseconds,
                   recording::Stream stream)
    : system_raw_input_(seams.raw_input),
      read_parser_(std::move(read_parser)),
      write_line_(std::move(write_line)),
      microseconds_(std::move(microseconds)),
      stream_(stream),
      raw_input_(seams.raw_input, RIDEV_INPUTSINK,
                 {[this](const BYTE* packet, std::size_t size) {
                    // Returning false leaves the packet out before the handler can try to discover
                    // its device.
                    return OnPacket(packet, size);
                  },
                  [this](HANDLE device, const RID_DEVICE_INFO& info) {
                    // Keeps the device information read for the packet just fetched; OnDeviceAdded
                    // takes the usage page from it.
                    if (device == fetched_device_) fetched_info_ = info;
                  }}),
      xinput_(
          seams.xinput,
          [this](DWORD user_index, DWORD result, const XINPUT_STATE& state) {
            OnXInputCall(user_index, result, state);
          }),
      messenger_(kInputChannel,
                 [this](const std::string& event) { OnInputEvent(event); }) {
  messenger_.AddChannel(kDevicesChannel, [this](const std::string& event) {
    OnDevicesEvent(event);
  });
  // Built in the body, once raw_input_, xinput_ and messenger_ exist, since it is given all three;
  // the built-in mappings serve until UseMappings is called.
  handler_.emplace(raw_input_, seams.hid_parser, seams.product_strings,
                   xinput_);
  handler_->UseMappings(&builtin_mappings_);
}

void Recorder::UseMappings(const MappingDatabase& mappings) {
  handler_->UseMappings(&mappings);
}

Recorder::StartResult Recorder::Start(HWND window, std::string* error) {
  handler_->Initialize(&messenger_, window);
  // Registration happens during Initialize, so it can only be checked afterwards.
  if (!raw_input_.registered()) return StartResult::kNoRawInput;
  // Both channels in the recording's stream: the extended one's
  // "onDeviceAdded" carries the pad's standard layout, which the device
  // record keeps.
  const bool extended = stream_ == recording::Stream::kExtended;
  if (!messenger_.Listen(kInputChannel, extended, error) ||
      !messenger_.Listen(kDevicesChannel, extended, error)) {
    return StartResult::kNoStream;
  }
  return StartResult::kOk;
}

void Recorder::OnRawInput(HRAWINPUT input) {
  if (!handler_.has_value()) return;
  // Cleared first so that a packet OnPacket rejects, or one with no whole report, leaves no stale
  // packet behind.
  pending_.reset();
  handling_packet_ = true;
  handler_->HandleRawInput(input);
  handling_packet_ = false;
  // Written after the handler returns, because discovering a new device during handling is what
  // adds its record.
  WritePending();
  // A packet that is still pending belongs to a device that never got a record, so it counts as
  // skipped.
  if (pending_.has_value()) {
    ++skipped_;
    pending_.reset();
  }
  // Held events go after the packet line, so a replay meets the packet before the events it
  // caused.
  for (const std::string& event : held_events_) {
    write_line_(recording::EventLine(event));
    ++events_;
  }
  held_events_.clear();
}

bool Recorder::Describable(HANDLE device) {
  RID_DEVICE_INFO info{};
  info.cbSize = sizeof info;
  UINT size = sizeof info;
  // Needs device information of exactly the expected size and of HID type, and then a size query
  // for the preparsed data that reports a nonzero size.
  if (system_raw_input_.GetRawInputDeviceInfoW(device, RIDI_DEVICEINFO, &info,
                                               &size) != sizeof info ||
      info.dwType != RIM_TYPEHID) {
    return false;
  }
  size = 0;
  return system_raw_input_.GetRawInputDeviceInfoW(device, RIDI_PREPARSEDDATA,
                                                  nullptr, &size) == 0 &&
         size != 0;
}

bool Recorder::OnPacket(const BYTE* bytes, std::size_t size) {
  RawHidPacket packet;
  if (!ReadRawHidPacket(bytes, size, &packet) ||
      packet.header.dwType != RIM_TYPEHID) {
    return true;
  }
  // Wine announces a device a moment before it can describe it. Its packets
  // meanwhile are left out, before the handler tries to discover it: a
  // discovery that fails spends a device id, which a replay would not.
  if (FindHandle(packet.header.hDevice) == nullptr &&
      !Describable(packet.header.hDevice)) {
    ++skipped_;
    return false;
  }
  // Reset before the handler runs, so device information from an earlier packet never reaches this
  // device's record.
  fetched_device_ = packet.header.hDevice;
  fetched_info_.reset();
  // The handler decodes the reports that lie wholly inside the packet, and
  // only those; so many the record holds, whatever the packet claims.
  if (packet.whole_reports == 0) return true;
  const BYTE* reports = bytes + kRawHidReportsOffset;
  Pending pending;
  pending.device = packet.header.hDevice;
  pending.size_hid = packet.report_length;
  pending.count = packet.whole_reports;
  pending.reports.assign(reports, reports + std::size_t{packet.report_length} *
                                                packet.whole_reports);
  pending.us = microseconds_();
  pending_ = std::move(pending);
  return true;
}

void Recorder::WritePending() {
  if (!pending_.has_value()) return;
  const Recorded* device = FindHandle(pending_->device);
  // Left pending, so OnRawInput counts it as skipped.
  if (device == nullptr) return;
  write_line_(recording::PacketLine(
      {pending_->us, device->number, pending_->size_hid, pending_->count,
       std::move(pending_->reports), std::move(pending_->xinput)}));
  ++packets_;
  pending_.reset();
}

void Recorder::OnInputEvent(const std::string& event) {
  if (handling_packet_) {
    held_events_.push_back(event);
    return;
  }
  write_line_(recording::EventLine(event));
  ++events_;
}

void Recorder::OnXInputCall(DWORD user_index, DWORD result,
                            const XINPUT_STATE& state) {
  // Only the handling of a packet asks XInput, and only a packet that is
  // recorded is replayed.
  if (!pending_.has_value()) return;
  recording::XInputCall call;
  call.slot = user_index;
  call.result = result;
  // The state fields are filled only on success; a failed call records just its slot and result.
  if (result == ERROR_SUCCESS) {
    call.packet_number = state.dwPacketNumber;
    call.buttons = state.Gamepad.wButtons;
    call.left_trigger = state.Gamepad.bLeftTrigger;
    call.right_trigger = state.Gamepad.bRightTrigger;
    call.thumb_lx = state.Gamepad.sThumbLX;
    call.thumb_ly = state.Gamepad.sThumbLY;
    call.thumb_rx = state.Gamepad.sThumbRX;
    call.thumb_ry = state.Gamepad.sThumbRY;
  }
  pending_->xinput.push_back(call);
}

void Recorder::OnDevicesEvent(const std::string& event) {
  const nlohmann::ordered_json message =
      nlohmann::ordered_json::parse(event, nullptr, false);
  if (!message.is_object()) return;
  const std::string method = message.value("method", "");
  const std::int32_t device_id = message.value("deviceId", -1);
  if (method == "onDeviceAdded") {
    const auto layout = message.find("layout");
    OnDeviceAdded(device_id, layout != message.end() && layout->is_object()
                                 ? *layout
                                 : nlohmann::ordered_json());
  } else if (method == "onDeviceNamed") {
    const Recorded* device = FindId(device_id);
    if (device != nullptr) {
      write_line_(recording::ProductLine(
          {device->number, message.value("name", std::string())}));
    }
  } else if (method == "onDeviceRemoved") {
    // Forgets the device without writing a line; removal lines come only from OnDeviceChange.
    recorded_.erase(std::remove_if(recorded_.begin(), recorded_.end(),
                                   [device_id](const Recorded& device) {
                                     return device.device_id == device_id;
                                   }),
                    recorded_.end());
  }
}

void Recorder::OnDeviceAdded(std::int32_t device_id,
                             nlohmann::ordered_json layout) {
  // The handler announces a device while it discovers it, which it does for
  // the packet it has just fetched; its record is in place by then.
  GamepadDevice* device = handler_->LookupDevice(fetched_device_);
  // Skips an announcement that is not for the device just fetched, so a record never gets another
  // device's identity.
  if (device == nullptr || device->device_id != device_id) return;
  recording::DeviceRecord record;
  // Record numbers only grow and are never reused, even after a removal.
  record.device = next_number_++;
  record.vendor_id = static_cast<std::uint32_t>(device->identity.vendor_id);
  record.product_id = static_cast<std::uint32_t>(device->identity.product_id);
  record.version_number =
      static_cast<std::uint32_t>(device->identity.version_number);
  record.usage = static_cast<std::uint32_t>(device->identity.usage);
  // The record keeps the collection's usage, not its page: the page comes
  // from the device information the handler read.
  if (fetched_info_.has_value()) {
    record.usage_page = fetched_info_->hid.usUsagePage;
  }
  record.preparsed_data = device->preparsed_data;
  record.reading = read_parser_(record.preparsed_data);
  record.xinput_collection = IsXInputCollectionPath(device->interface_path);
  record.layout = std::move(layout);
  write_line_(recording::DeviceLine(record));
  // Ties the handle (for packets) and the id (for names and removals) to the record number.
  recorded_.push_back({device->handle, device_id, record.device});
}

void Recorder::OnDeviceChange(WPARAM change, HANDLE device) {
  if (change != GIDC_REMOVAL || !handler_.has_value()) return;
  const Recorded* recorded = FindHandle(device);
  if (recorded != nullptr) {
    // A removal line is written only for recorded devices, but the handler is told about every
    // removal.
    write_line_(recording::RemovalLine({microseconds_(), recorded->number}));
  }
  handler_->OnDeviceRemoved(device);
  recorded_.erase(std::remove_if(recorded_.begin(), recorded_.end(),
                                 [device](const Recorded& entry) {
                                   return entry.handle == device;
                                 }),
                  recorded_.end());
}

// Destroying the handler ends its events, so no line can follow the caller's last flush.
void Recorder::Stop() { handler_.reset(); }

// Linear search that returns the first entry matching the handle.
const Recorder::Recorded* Recorder::FindHandle(HANDLE handle) const {
  for (const Recorded& device : recorded_) {
    if (device.handle == handle) return &device;
  }
  return nullptr;
}

const Recorder::Recorded* Recorder::FindId(std::int32_t device_id) const {
  for (const Recorded& device : recorded_) {
    if (device.device_id == device_id) return &device;
  }
  return nullptr;
}

}  // namespace record
