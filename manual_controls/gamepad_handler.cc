#include "manual_controls/gamepad_handler.h"

#include <flutter/standard_method_codec.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <utility>

#include "manual_controls/device_identity.h"
#include "manual_controls/hid_usages.h"
#include "manual_controls/listen_arguments.h"
#include "manual_controls/merged_triggers.h"
#include "manual_controls/record_layout_device.h"
#include "manual_controls/report_field_mask.h"
#include "manual_controls/sink_stream_handler.h"
#include "manual_controls/standard_layout.h"
#include "platform/raw_hid_packet.h"

namespace {

constexpr char kChannelName[] = "com.kestrovan.ostrel/manual_controls";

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

// The device's input value capabilities as the parser hands them out.
// Entries it leaves unfilled stay zero, so their usage page 0 passes them
// over; neither the status nor the returned count is needed.
std::vector<HIDP_VALUE_CAPS> ReadValueCaps(HidParserApi& hid_parser,
                                           PHIDP_PREPARSED_DATA preparsed,
                                           USHORT value_caps_count) {
  std::vector<HIDP_VALUE_CAPS> value_caps(value_caps_count);
  USHORT length = value_caps_count;
  hid_parser.HidP_GetValueCaps(HidP_Input, value_caps.data(), &length,
                               preparsed);
  return value_caps;
}

// What the input button capabilities add to the layout. Without them the
// count of button usages is the most one report holds, and no consumer
// button is known.
void ReadButtonCaps(HidParserApi& hid_parser, PHIDP_PREPARSED_DATA preparsed,
                    USHORT button_caps_count, ControllerLayout& layout) {
  layout.button_usages = static_cast<int32_t>(
      std::min<ULONG>(layout.button_list_length, INT32_MAX));
  if (button_caps_count == 0) return;
  std::vector<HIDP_BUTTON_CAPS> button_caps(button_caps_count);
  USHORT length = button_caps_count;
  if (hid_parser.HidP_GetButtonCaps(HidP_Input, button_caps.data(), &length,
                                    preparsed) != HIDP_STATUS_SUCCESS) {
    return;
  }
  button_caps.resize(std::min<std::size_t>(length, button_caps.size()));
  AddButtonCaps(button_caps, layout);
  if (!layout.consumer_buttons.empty()) {
    layout.consumer_list_length = hid_parser.HidP_MaxUsageListLength(
        HidP_Input, kConsumerPage, preparsed);
  }
}

}  // namespace

GamepadHandler::GamepadHandler()
    : GamepadHandler(DefaultRawInputApi(), DefaultHidParserApi()) {}

GamepadHandler::GamepadHandler(RawInputApi& raw_input, HidParserApi& hid_parser)
    : GamepadHandler(raw_input, hid_parser, DefaultProductStringApi()) {}

GamepadHandler::GamepadHandler(RawInputApi& raw_input, HidParserApi& hid_parser,
                               ProductStringApi& product_strings)
    : GamepadHandler(raw_input, hid_parser, product_strings,
                     DefaultXInputApi()) {}

GamepadHandler::GamepadHandler(RawInputApi& raw_input, HidParserApi& hid_parser,
                               ProductStringApi& product_strings,
                               XInputApi& xinput)
    : raw_input_(raw_input),
      hid_parser_(hid_parser),
      xinput_triggers_(xinput),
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
  devices_.Clear();
}

void GamepadHandler::Initialize(flutter::BinaryMessenger* messenger,
                                HWND window) {
  if (channel_ != nullptr) channel_->SetStreamHandler(nullptr);
  channel_ = std::make_unique<flutter::EventChannel<flutter::EncodableValue>>(
      messenger, kChannelName, &flutter::StandardMethodCodec::GetInstance());
  channel_->SetStreamHandler(std::make_unique<SinkStreamHandler>(
      &event_sink_, [this](const flutter::EncodableValue* arguments) {
        OnListen(arguments);
      }));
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
    Scratch own;
    return HandlePacket(input, packet_size, own.packet, own);
  }
  std::vector<BYTE> outlier;
  decoding_ = true;
  const bool handled = HandlePacket(
      input, packet_size,
      packet_size > kLargestKeptPacket ? outlier : scratch_.packet, scratch_);
  decoding_ = false;
  return handled;
}

bool GamepadHandler::HandlePacket(HRAWINPUT input, UINT packet_size,
                                  std::vector<BYTE>& buffer, Scratch& scratch) {
  // Only the bytes fetched now are ever read: the buffer holds exactly them.
  buffer.resize(packet_size);
  UINT size = packet_size;
  if (raw_input_.GetRawInputData(input, RID_INPUT, buffer.data(), &size,
                                 sizeof(RAWINPUTHEADER)) != packet_size) {
    return false;
  }
  RawHidPacket packet;
  if (!ReadRawHidPacket(buffer.data(), packet_size, &packet)) return false;
  if (packet.header.dwType != RIM_TYPEHID) return false;

  GamepadDevice* device = LookupDevice(packet.header.hDevice);
  if (device == nullptr) return false;

  scratch.data_list.resize(device->layout.data_list_length);
  // Only reports that lie wholly inside the fetched bytes are decoded, however
  // many the header claims.
  for (DWORD i = 0; i < packet.whole_reports; ++i) {
    BYTE* const report = buffer.data() + packet.report_offset(i);
    const bool first_report = !device->state.initialized;
    // A report equal to one that changed nothing changes nothing either:
    // its parse is skipped, and nothing else depends on its bytes. Only
    // XInput may have moved meanwhile: both triggers pressed alike leave
    // the merged axis where it was.
    if (device->repeats.Repeats(report, packet.report_length)) {
      if (extended_ && device->layout.merged_trigger_axis >= 0) {
        UpdateMergedTriggers(*device, first_report);
      }
      continue;
    }
    ParsedReport values(hid_parser_, device->preparsed(), report,
                        packet.report_length, scratch.data_list);
    const bool changed = DecodeReport(values, device->layout, device->device_id,
                                      device->state, *this, scratch.usages);
    device->repeats.Decoded(report, packet.report_length, changed);
    if (device->layout.merged_trigger_axis >= 0) {
      UpdateMergedTriggers(*device, first_report);
    }
  }
  return true;
}

GamepadDevice* GamepadHandler::LookupDevice(HANDLE handle) {
  GamepadDevice* const found = devices_.Find(handle);
  if (found != nullptr) return found;

  // Every attempt spends an id, so a device that fails discovery never
  // shares an id with one that succeeds later.
  auto device = std::make_unique<GamepadDevice>();
  device->handle = handle;
  device->device_id = next_device_id_++;

  UINT size = 0;
  if (raw_input_.GetRawInputDeviceInfoW(handle, RIDI_PREPARSEDDATA, nullptr,
                                        &size) != 0 ||
      size == 0) {
    return nullptr;
  }
  const UINT preparsed_size = size;
  device->preparsed_data.assign(preparsed_size, 0);
  if (raw_input_.GetRawInputDeviceInfoW(handle, RIDI_PREPARSEDDATA,
                                        device->preparsed_data.data(),
                                        &size) != preparsed_size) {
    return nullptr;
  }
  const PHIDP_PREPARSED_DATA preparsed = device->preparsed();

  HIDP_CAPS caps{};
  if (hid_parser_.HidP_GetCaps(preparsed, &caps) != HIDP_STATUS_SUCCESS) {
    return nullptr;
  }
  std::vector<HIDP_VALUE_CAPS> value_caps;
  if (caps.NumberInputValueCaps != 0) {
    value_caps =
        ReadValueCaps(hid_parser_, preparsed, caps.NumberInputValueCaps);
  }
  ULONG button_list_length = 0;
  if (caps.NumberInputButtonCaps != 0) {
    button_list_length =
        hid_parser_.HidP_MaxUsageListLength(HidP_Input, kButtonPage, preparsed);
  }
  device->layout = BuildControllerLayout(value_caps, button_list_length);
  ReadButtonCaps(hid_parser_, preparsed, caps.NumberInputButtonCaps,
                 device->layout);
  if (device->layout.HasExtendedAxes()) {
    device->layout.data_list_length =
        hid_parser_.HidP_MaxDataListLength(HidP_Input, preparsed);
  }
  device->state = DecodingState(device->layout);
  device->repeats.UseMasks(
      BuildReportFieldMasks(hid_parser_, preparsed, caps, value_caps));
  device->identity = ReadDeviceIdentity(raw_input_, handle, device->layout);
  device->interface_path = ReadInterfacePath(raw_input_, handle);
  MarkMergedTriggers(device->interface_path, value_caps, device->layout);
  if (mappings_ != nullptr) {
    device->standard_layout =
        StandardLayout(*mappings_, LayoutDeviceOf(*device));
  }
  GamepadDevice& discovered = devices_.Add(std::move(device));
  AnnounceDevice(discovered);  // identity hook
  return &discovered;
}

void GamepadHandler::OnDeviceRemoved(HANDLE handle) {
  const std::unique_ptr<GamepadDevice> device = devices_.Take(handle);
  if (device == nullptr) return;
  if (event_sink_ != nullptr) {
    SendReleases(device->layout, device->state, device->device_id, *this);
  }
  // The devices channel hears of the removal after the releases.
  xinput_triggers_.Forget(device->device_id);
  name_queries_.Cancel(device->device_id);
  devices_channel_.OnDeviceRemoved(device->device_id);
}

void GamepadHandler::AnnounceDevice(GamepadDevice& device) {
  devices_channel_.OnDeviceAdded(device);
  if (!device.interface_path.empty()) {
    name_queries_.Start(device.device_id, device.interface_path);
  }
}

void GamepadHandler::OnProductNames(
    std::vector<ProductNameQueries::Answer> answers) {
  // Answers for devices removed meanwhile find no device and are dropped.
  for (ProductNameQueries::Answer& answer : answers) {
    if (!answer.name.has_value()) continue;
    GamepadDevice* device = devices_.FindId(answer.key);
    if (device == nullptr) continue;
    device->identity.name = std::move(*answer.name);
    devices_channel_.OnDeviceNamed(*device);
  }
}

void GamepadHandler::SendAxisEvent(int32_t device_id, int32_t axis_id,
                                   double value) {
  if (event_sink_ == nullptr) return;
  event_sink_->Success(axis_event_.Set(device_id, axis_id, value));
}

void GamepadHandler::SendMergedAxisEvent(int32_t device_id, int32_t axis_id,
                                         double value) {
  // The extended stream carries the triggers apart instead.
  if (extended_) return;
  SendAxisEvent(device_id, axis_id, value);
}

void GamepadHandler::UpdateMergedTriggers(GamepadDevice& device,
                                          bool first_report) {
  const TriggerPair split = SplitTriggers(device.layout, device.state);
  std::optional<TriggerPair> triggers;
  if (extended_ && !first_report) {
    triggers = xinput_triggers_.Read(device.device_id,
                                     HidViewOf(device.layout, device.state));
    // A slot that has not caught up with this report yet disagrees with
    // it: the split is right for it.
    if (triggers.has_value() && !FitsMergedAxis(*triggers, split)) {
      triggers.reset();
    }
  }
  ReportTriggers(triggers.value_or(split), device.device_id, !first_report,
                 device.state, *this);
}

void GamepadHandler::SendButtonEvent(int32_t device_id, int32_t key_code,
                                     bool pressed) {
  if (event_sink_ == nullptr) return;
  event_sink_->Success(button_event_.Set(device_id, key_code, pressed));
}

void GamepadHandler::SendExtendedAxisEvent(int32_t device_id, int32_t axis_id,
                                           double value) {
  if (event_sink_ == nullptr || !extended_) return;
  event_sink_->Success(axis_event_.Set(device_id, axis_id, value));
}

void GamepadHandler::SendButtonUsageEvent(int32_t device_id, int32_t button,
                                          bool pressed) {
  if (event_sink_ == nullptr) return;
  if (extended_) {
    event_sink_->Success(extended_button_event_.Set(
        device_id, MapExtendedButton(button), button, pressed));
    return;
  }
  const int32_t key_code = MapButtonNumber(button);
  if (key_code >= 0) {
    event_sink_->Success(button_event_.Set(device_id, key_code, pressed));
  }
}

void GamepadHandler::OnListen(const flutter::EncodableValue* arguments) {
  extended_ = AsksForExtendedStream(arguments);
  if (!extended_) return;
  // Runs before the listen call's reply goes out; the Dart side has its
  // handler in place by then, so the held state reaches it first.
  for (const auto& device : devices_.devices()) {
    SendHeldState(device->layout, device->state, device->device_id, *this);
  }
}
