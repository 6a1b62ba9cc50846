// The game-controller input path: reads game pads and joysticks through Raw
// Input and the HID parser and streams their axis, D-pad and button changes
// to the Dart side on the "com.kestrovan.ostrel/manual_controls" channel, and
// which controllers come and go on the devices channel beside it.
#ifndef MANUAL_CONTROLS_GAMEPAD_HANDLER_H_
#define MANUAL_CONTROLS_GAMEPAD_HANDLER_H_

#include <flutter/binary_messenger.h>
#include <flutter/encodable_value.h>
#include <flutter/event_channel.h>
#include <flutter/event_sink.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "manual_controls/devices_channel.h"
#include "manual_controls/event_values.h"
#include "manual_controls/gamepad_device.h"
#include "manual_controls/mapping_database.h"
#include "manual_controls/product_name_queries.h"
#include "manual_controls/report_decoder.h"
#include "manual_controls/xinput_triggers.h"
#include "platform/hid_parser_api.h"
#include "platform/product_string_api.h"
#include "platform/raw_input_api.h"
#include "platform/windows_types.h"
#include "platform/xinput_api.h"

// Lives on the window's message thread and stays at one address: the stream
// handler that it installs on the channel points back to it.
class GamepadHandler final : private InputEvents {
 public:
  // Uses the platform's own Raw Input and HID parser.
  GamepadHandler();
  // Uses the given seams, which must outlive the handler (the product-string
  // seam also any query that the handler's destruction leaves running; see
  // ~ProductNameQueries); product strings come from the platform's own
  // binding unless named, and so does XInput.
  GamepadHandler(RawInputApi& raw_input, HidParserApi& hid_parser);
  GamepadHandler(RawInputApi& raw_input, HidParserApi& hid_parser,
                 ProductStringApi& product_strings);
  GamepadHandler(RawInputApi& raw_input, HidParserApi& hid_parser,
                 ProductStringApi& product_strings, XInputApi& xinput);
  ~GamepadHandler();

  GamepadHandler(const GamepadHandler&) = delete;
  GamepadHandler& operator=(const GamepadHandler&) = delete;

  // Opens the event channels on `messenger` (not owned; it must outlive this
  // handler) and registers game pads and joysticks for raw input and device
  // notices towards `window`.
  void Initialize(flutter::BinaryMessenger* messenger, HWND window);

  // The mappings that tell devices discovered from now on their standard
  // layout (not owned; it must outlive this handler). Without, none has one.
  void UseMappings(const MappingDatabase* mappings) { mappings_ = mappings; }

  // Decodes one WM_INPUT packet. True when the packet was fetched, came from
  // a HID device and that device has (or now gets) a record.
  bool HandleRawInput(HRAWINPUT input);

  // Forgets the device after releasing whatever it still held down. The one
  // place where a device goes: its record, its name query and its entry on
  // the devices channel.
  void OnDeviceRemoved(HANDLE device);

  // The device's record, discovering the device first when it has none;
  // null when discovery fails. The address stays valid until the device is
  // forgotten.
  GamepadDevice* LookupDevice(HANDLE device);

 private:
  // The room that decoding one packet needs.
  struct Scratch {
    std::vector<BYTE> packet;
    std::vector<USAGE> usages;
    std::vector<HIDP_DATA> data_list;
  };

  // Fetches the packet of `packet_size` bytes (the size Raw Input gave)
  // into `packet` and decodes it, listing button usages and data items in
  // the scratch's lists.
  bool HandlePacket(HRAWINPUT input, UINT packet_size,
                    std::vector<BYTE>& packet, Scratch& scratch);

  // The triggers of a pad whose XInput collection merges them, after one of
  // its reports: from its XInput slot for the extended stream while one
  // matches, otherwise split from the merged axis. `first_report` is the
  // device's first, which only sets where they start.
  void UpdateMergedTriggers(GamepadDevice& device, bool first_report);

  // A new listener's "listen": the stream it asked for and, for the
  // extended one, what is held now.
  void OnListen(const flutter::EncodableValue* arguments);

  // Identity hooks: a device discovered, names brought by queries.
  void AnnounceDevice(GamepadDevice& device);
  void OnProductNames(std::vector<ProductNameQueries::Answer> answers);

  void SendAxisEvent(int32_t device_id, int32_t axis_id, double value) override;
  void SendMergedAxisEvent(int32_t device_id, int32_t axis_id,
                           double value) override;
  void SendButtonEvent(int32_t device_id, int32_t key_code,
                       bool pressed) override;
  void SendExtendedAxisEvent(int32_t device_id, int32_t axis_id,
                             double value) override;
  void SendButtonUsageEvent(int32_t device_id, int32_t button,
                            bool pressed) override;

  std::unique_ptr<flutter::EventChannel<flutter::EncodableValue>> channel_;
  std::unique_ptr<flutter::EventSink<flutter::EncodableValue>> event_sink_;
  DeviceTable devices_;
  int32_t next_device_id_ = 0;
  const MappingDatabase* mappings_ = nullptr;

  RawInputApi& raw_input_;
  HidParserApi& hid_parser_;
  // Asked only for the extended stream, and only about pads whose triggers
  // are merged: today's stream never touches XInput.
  XInputTriggers xinput_triggers_;
  // The packet being decoded and its reports' button usage and data lists,
  // kept between packets so that steady input does not allocate. A packet
  // larger than the bound in HandleRawInput gets a buffer of its own
  // instead.
  Scratch scratch_;
  // True while the kept buffers are in use.
  bool decoding_ = false;
  // The open stream is the extended one.
  bool extended_ = false;
  AxisEventValue axis_event_;
  ButtonEventValue button_event_;
  ExtendedButtonEventValue extended_button_event_;

  DevicesChannel devices_channel_{devices_};
  // Declared last, so destroyed first: from then on no answer reaches the
  // members above, even from a query still running.
  ProductNameQueries name_queries_;
};

#endif  // MANUAL_CONTROLS_GAMEPAD_HANDLER_H_
