#include "manual_controls/gamepad_handler.h"

#include <flutter/standard_method_codec.h>

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <utility>

#include "manual_controls/axis_usage_table.h"
#include "manual_controls/device_identity.h"
#include "manual_controls/hid_usages.h"
#include "manual_controls/sink_stream_handler.h"

namespace {

constexpr char kChannelName[] = "com.kestrovan.ostrel/manual_controls";

// A packet is its RAWINPUTHEADER, then RAWHID's dwSizeHid and dwCount, then
// the reports back to back.
constexpr std::size_t kRawHidOffset = sizeof(RAWINPUTHEADER);
constexpr std::size_t kReportsOffset =
    kRawHidOffset + offsetof(RAWHID, bRawData);

// The largest packet whose buffer the handler keeps for the next packet. A
// pad's packet is tens of bytes; one rare larger packet gets a buffer of its
// own, so that it does not pin its memory for the handler's life.
constexpr UINT kLargestKeptPacket = 64 * 1024;

void RegisterGameControllers(RawInputApi& raw_input, DWORD flags, HWND target) {
  const RAWINPUTDEVICE devices[] = {
      {kGenericDesktopPage, kGamePadUsage, flags, target},
      {kGenericDesktopPage, kJoystickUsage, flags, target},
  };
  raw_input.RegisterRawInputDevices(devices, 2, sizeof(RAWINPUTDEVICE));
}

// XInput pads declare their 16-bit axes with a logical maximum of 0xFFFF
// written in two bytes, which the HID parser reads back as -1 (both Windows
// and Wine report 0..-1). Such a range is meant as unsigned: 0..2^bits-1.
int32_t EffectiveLogicalMax(const HIDP_VALUE_CAPS& caps) {
  if (caps.LogicalMax < caps.LogicalMin && caps.BitSize >= 1 &&
      caps.BitSize <= 31) {
    const uint32_t mask = (uint32_t{1} << caps.BitSize) - 1;
    return static_cast<int32_t>(static_cast<uint32_t>(caps.LogicalMax) & mask);
  }
  return caps.LogicalMax;
}

void AppendAxis(const HIDP_VALUE_CAPS& caps, USAGE usage,
                std::vector<AxisDescriptor>& axes) {
  const AxisUsage* known = FindAxisUsage(usage);
  if (known == nullptr) return;
  AxisDescriptor axis;
  axis.usage = usage;
  axis.logical_min = caps.LogicalMin;
  axis.logical_max = EffectiveLogicalMax(caps);
  axis.bit_size = caps.BitSize;
  axis.axis_id = known->axis_id;
  axis.is_hat = usage == kHatSwitchUsage;
  axis.centred = known->centred;
  axes.push_back(axis);
}

// Descriptors in capability order, one per listed usage that a capability
// names; a usage named twice gets two.
std::vector<AxisDescriptor> DiscoverAxes(HidParserApi& hid_parser,
                                         PHIDP_PREPARSED_DATA preparsed,
                                         USHORT value_caps_count) {
  // Entries the parser leaves unfilled stay zero, so their usage page 0
  // passes them over; neither the status nor the returned count is needed.
  std::vector<HIDP_VALUE_CAPS> value_caps(value_caps_count);
  USHORT length = value_caps_count;
  hid_parser.HidP_GetValueCaps(HidP_Input, value_caps.data(), &length,
                               preparsed);

  std::vector<AxisDescriptor> axes;
  for (const HIDP_VALUE_CAPS& caps : value_caps) {
    if (caps.UsagePage != kGenericDesktopPage) continue;
    if (!caps.IsRange) {
      AppendAxis(caps, caps.NotRange.Usage, axes);
      continue;
    }
    // A 32-bit counter, so that a range ending at 0xFFFF terminates.
    for (uint32_t usage = caps.Range.UsageMin; usage <= caps.Range.UsageMax;
         ++usage) {
      AppendAxis(caps, static_cast<USAGE>(usage), axes);
    }
  }
  return axes;
}

// Decides, once, which descriptor is the first of its usage, and gives each
// distinct axis usage one entry of the last raw values, shared by every
// descriptor of that usage, in order of first appearance.
std::vector<LastRawValue> AssignValueSlots(std::vector<AxisDescriptor>& axes) {
  std::size_t slots = 0;
  for (auto axis = axes.begin(); axis != axes.end(); ++axis) {
    if (axis->is_hat) continue;
    const auto first = std::find_if(axes.begin(), axis, [&](const auto& a) {
      return a.first_of_usage && a.usage == axis->usage;
    });
    axis->first_of_usage = first == axis;
    axis->value_slot = axis->first_of_usage ? slots++ : first->value_slot;
  }
  return std::vector<LastRawValue>(slots);
}

}  // namespace

GamepadHandler::GamepadHandler()
    : GamepadHandler(DefaultRawInputApi(), DefaultHidParserApi()) {}

GamepadHandler::GamepadHandler(RawInputApi& raw_input, HidParserApi& hid_parser)
    : GamepadHandler(raw_input, hid_parser, DefaultProductStringApi()) {}

GamepadHandler::GamepadHandler(RawInputApi& raw_input, HidParserApi& hid_parser,
                               ProductStringApi& product_strings)
    : raw_input_(raw_input),
      hid_parser_(hid_parser),
      name_queries_(product_strings,
                    [this](std::vector<ProductNameQueries::Answer> answers) {
                      OnProductNames(std::move(answers));
                    }) {}

GamepadHandler::~GamepadHandler() {
  RegisterGameControllers(raw_input_, RIDEV_REMOVE, nullptr);
  event_sink_.reset();
  if (channel_ != nullptr) {
    // The messenger keeps the channel's message handler, and with it the
    // stream handler that points here, beyond the channel object; remove it
    // so that no listen or cancel can reach this handler once it is gone.
    channel_->SetStreamHandler(nullptr);
    channel_.reset();
  }
  devices_.clear();
}

void GamepadHandler::Initialize(flutter::BinaryMessenger* messenger,
                                HWND window) {
  if (channel_ != nullptr) channel_->SetStreamHandler(nullptr);
  channel_ = std::make_unique<flutter::EventChannel<flutter::EncodableValue>>(
      messenger, kChannelName, &flutter::StandardMethodCodec::GetInstance());
  channel_->SetStreamHandler(std::make_unique<SinkStreamHandler>(&event_sink_));
  devices_channel_.Initialize(messenger);
  // Without device notices Windows never tells the window that a pad went
  // away, and whatever it held down would stay down on the Dart side.
  RegisterGameControllers(raw_input_, RIDEV_DEVNOTIFY, window);
}

bool GamepadHandler::HandleRawInput(HRAWINPUT input) {
  UINT size = 0;
  raw_input_.GetRawInputData(input, RID_INPUT, nullptr, &size,
                             sizeof(RAWINPUTHEADER));
  if (size == 0) return false;
  const UINT packet_size = size;
  if (decoding_) {
    // A sink that pumps messages has brought the next WM_INPUT here while
    // the kept buffers still hold the packet being decoded.
    std::vector<BYTE> packet;
    std::vector<USAGE> usages;
    return HandlePacket(input, packet_size, packet, usages);
  }
  std::vector<BYTE> outlier;
  decoding_ = true;
  const bool handled =
      HandlePacket(input, packet_size,
                   packet_size > kLargestKeptPacket ? outlier : packet_buffer_,
                   usage_scratch_);
  decoding_ = false;
  return handled;
}

bool GamepadHandler::HandlePacket(HRAWINPUT input, UINT packet_size,
                                  std::vector<BYTE>& buffer,
                                  std::vector<USAGE>& usages) {
  // Only the bytes fetched now are ever read: the buffer holds exactly them.
  buffer.resize(packet_size);
  BYTE* const packet = buffer.data();
  UINT size = packet_size;
  if (raw_input_.GetRawInputData(input, RID_INPUT, packet, &size,
                                 sizeof(RAWINPUTHEADER)) != packet_size) {
    return false;
  }
  if (packet_size < kReportsOffset) return false;

  RAWINPUTHEADER header;
  std::memcpy(&header, packet, sizeof(header));
  if (header.dwType != RIM_TYPEHID) return false;

  GamepadDevice* device = LookupDevice(header.hDevice);
  if (device == nullptr) return false;

  DWORD report_length = 0;
  DWORD report_count = 0;
  std::memcpy(&report_length,
              packet + kRawHidOffset + offsetof(RAWHID, dwSizeHid),
              sizeof(report_length));
  std::memcpy(&report_count, packet + kRawHidOffset + offsetof(RAWHID, dwCount),
              sizeof(report_count));
  // Only reports that lie wholly inside the fetched bytes are decoded, however
  // many the header claims. A zero-length report carries no usage.
  if (report_length == 0) return true;
  const uint64_t whole_reports = (packet_size - kReportsOffset) / report_length;
  const uint64_t reports = std::min<uint64_t>(report_count, whole_reports);
  for (uint64_t i = 0; i < reports; ++i) {
    BYTE* report = packet + kReportsOffset + i * report_length;
    DecodeAxes(report, report_length, *device);
    DecodeButtons(report, report_length, *device, usages);
    device->initialized = true;
  }
  return true;
}

GamepadDevice* GamepadHandler::LookupDevice(HANDLE handle) {
  const auto found = devices_.find(handle);
  if (found != devices_.end()) return &found->second;

  // Every attempt spends an id, so a device that fails discovery never
  // shares an id with one that succeeds later.
  GamepadDevice device;
  device.device_id = next_device_id_++;

  UINT size = 0;
  if (raw_input_.GetRawInputDeviceInfoW(handle, RIDI_PREPARSEDDATA, nullptr,
                                        &size) != 0 ||
      size == 0) {
    return nullptr;
  }
  const UINT preparsed_size = size;
  device.preparsed_data.assign(preparsed_size, 0);
  if (raw_input_.GetRawInputDeviceInfoW(handle, RIDI_PREPARSEDDATA,
                                        device.preparsed_data.data(),
                                        &size) != preparsed_size) {
    return nullptr;
  }
  const auto preparsed =
      reinterpret_cast<PHIDP_PREPARSED_DATA>(device.preparsed_data.data());

  HIDP_CAPS caps{};
  if (hid_parser_.HidP_GetCaps(preparsed, &caps) != HIDP_STATUS_SUCCESS) {
    return nullptr;
  }
  if (caps.NumberInputValueCaps != 0) {
    device.axes =
        DiscoverAxes(hid_parser_, preparsed, caps.NumberInputValueCaps);
    device.last_raw_values = AssignValueSlots(device.axes);
  }
  if (caps.NumberInputButtonCaps != 0) {
    device.button_list_length =
        hid_parser_.HidP_MaxUsageListLength(HidP_Input, kButtonPage, preparsed);
    // The decoder may add one empty usage (0) past the list.
    device.pressed.reserve(device.button_list_length + std::size_t{1});
  }
  GamepadDevice& discovered =
      devices_.emplace(handle, std::move(device)).first->second;
  AnnounceDevice(handle, discovered);  // identity hook
  return &discovered;
}

void GamepadHandler::AnnounceDevice(HANDLE handle,
                                    const GamepadDevice& device) {
  devices_channel_.OnDeviceAdded(
      ReadDeviceIdentity(raw_input_, handle, device));
  const std::u16string path = ReadInterfacePath(raw_input_, handle);
  if (!path.empty()) name_queries_.Start(device.device_id, path);
}

void GamepadHandler::OnProductNames(
    std::vector<ProductNameQueries::Answer> answers) {
  // Answers for devices removed meanwhile find no device and are dropped.
  for (ProductNameQueries::Answer& answer : answers) {
    if (answer.name.has_value()) {
      devices_channel_.OnDeviceNamed(answer.key, std::move(*answer.name));
    }
  }
}

void GamepadHandler::SendAxisEvent(int32_t device_id, int32_t axis_id,
                                   double value) {
  if (event_sink_ == nullptr) return;
  event_sink_->Success(axis_event_.Set(device_id, axis_id, value));
}

void GamepadHandler::SendButtonEvent(int32_t device_id, int32_t key_code,
                                     bool pressed) {
  if (event_sink_ == nullptr) return;
  event_sink_->Success(button_event_.Set(device_id, key_code, pressed));
}
