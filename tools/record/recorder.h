// Turns the raw input that ostrel_record.exe receives into recording lines.
// An unchanged GamepadHandler runs on the real seams, with raw input and
// XInput recorded as they pass through (seams::RecordingRawInput and
// seams::RecordingXInput): the handler fetches each packet, discovers each
// device and asks XInput as it does in the app, and the recorder writes what
// went through, in the order a replay needs it: a device record when the
// handler has made the device's record, a packet record per packet the
// handler fetched, with the XInput calls made while it was handled, then an
// event record for every event the packet caused, a removal record before
// the releases of a removal, and a product record when the handler names
// the device on its devices channel.
#ifndef TOOLS_RECORD_RECORDER_H_
#define TOOLS_RECORD_RECORDER_H_

#include <cstdint>
#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "manual_controls/gamepad_handler.h"
#include "manual_controls/mapping_database.h"
#include "platform/hid_parser_api.h"
#include "platform/product_string_api.h"
#include "platform/raw_input_api.h"
#include "platform/windows_types.h"
#include "platform/xinput_api.h"
#include "tools/recording/recording_format.h"
#include "tools/seams/printing_messenger.h"
#include "tools/seams/recording_raw_input.h"
#include "tools/seams/recording_xinput.h"

namespace record {

class Recorder {
 public:
  struct Seams {
    RawInputApi& raw_input;
    HidParserApi& hid_parser;
    ProductStringApi& product_strings;
    XInputApi& xinput;
  };
  // What the recording machine's HID parser reads from preparsed data; an
  // empty reading for a blob it refuses.
  using ReadParser = std::function<recording::ParserReading(
      const std::vector<BYTE>& preparsed_data)>;

  // `write_line` takes each line without its "\n"; `microseconds` reads the
  // time since the recording started; `stream` is the input stream whose
  // events are recorded (the header, which the caller writes, names it).
  // The seams must outlive the recorder.
  Recorder(Seams seams, ReadParser read_parser,
           std::function<void(const std::string&)> write_line,
           std::function<std::int64_t()> microseconds,
           recording::Stream stream = recording::Stream::kBase);

  Recorder(const Recorder&) = delete;
  Recorder& operator=(const Recorder&) = delete;

  enum class StartResult { kOk, kNoRawInput, kNoStream };
  // Has the handler register game pads and joysticks towards `window` (also
  // in the background), and opens its two channels, the input channel's in
  // the recorder's stream. kNoRawInput right after
  // the registration failed, so that the system's last error is still its.
  StartResult Start(HWND window, std::string* error);

  // The mappings whose standard layouts the extended devices channel
  // announces, and an extended recording keeps; the built-in table until
  // this is called. Before Start; `mappings` must outlive the recorder.
  void UseMappings(const MappingDatabase& mappings);

  // One WM_INPUT packet.
  void OnRawInput(HRAWINPUT input);
  // One WM_INPUT_DEVICE_CHANGE notice.
  void OnDeviceChange(WPARAM change, HANDLE device);

  // Ends the handler: its registration is removed and its product-string
  // queries are cancelled and waited for, so no line is written afterwards.
  // For the end of the recording, before the file's last flush.
  void Stop();

  int devices() const { return static_cast<int>(next_number_); }
  std::int64_t packets() const { return packets_; }
  std::int64_t events() const { return events_; }
  // Packets left out because their device could not be described yet.
  std::int64_t skipped() const { return skipped_; }
  // Empty until the handler sent something that is not an event.
  const std::string& fault() const { return messenger_.fault(); }

 private:
  // A device in the recording: the handler's handle and id, and the
  // recording's own number (devices are numbered as they are recorded).
  struct Recorded {
    HANDLE handle;
    std::int32_t device_id;
    std::uint32_t number;
  };
  // The packet being handled, until its record is written.
  struct Pending {
    HANDLE device = nullptr;
    std::uint32_t size_hid = 0;
    std::uint32_t count = 0;
    recording::Bytes reports;
    std::int64_t us = 0;
    std::vector<recording::XInputCall> xinput;
  };

  // False for a packet of a device that raw input cannot describe yet:
  // the handler does not get it.
  bool OnPacket(const BYTE* packet, std::size_t size);
  // Raw input gives the device's information and preparsed data.
  bool Describable(HANDLE device);
  void OnInputEvent(const std::string& event);
  void OnXInputCall(DWORD user_index, DWORD result, const XINPUT_STATE& state);
  void OnDevicesEvent(const std::string& event);
  // `layout` is the pad's standard layout as the devices channel sent it,
  // or null.
  void OnDeviceAdded(std::int32_t device_id, nlohmann::ordered_json layout);
  // Writes the pending packet's record once its device is recorded.
  void WritePending();
  const Recorded* FindHandle(HANDLE handle) const;
  const Recorded* FindId(std::int32_t device_id) const;

  RawInputApi& system_raw_input_;
  const ReadParser read_parser_;
  const std::function<void(const std::string&)> write_line_;
  const std::function<std::int64_t()> microseconds_;
  const recording::Stream stream_;
  std::vector<Recorded> recorded_;
  std::uint32_t next_number_ = 0;
  std::int64_t packets_ = 0;
  std::int64_t events_ = 0;
  std::int64_t skipped_ = 0;
  std::optional<Pending> pending_;
  // While a packet is handled its events wait here, so that its record,
  // which holds every XInput call made meanwhile, comes before them.
  bool handling_packet_ = false;
  std::vector<std::string> held_events_;
  // The device whose packet the handler fetched last: the one it discovers,
  // if any, and the RIDI_DEVICEINFO answer it read for it.
  HANDLE fetched_device_ = nullptr;
  std::optional<RID_DEVICE_INFO> fetched_info_;

  // The handler is declared after what it uses, so that it goes first.
  const MappingDatabase builtin_mappings_;
  seams::RecordingRawInput raw_input_;
  seams::RecordingXInput xinput_;
  seams::PrintingMessenger messenger_;
  std::optional<GamepadHandler> handler_;
};

}  // namespace record

#endif  // TOOLS_RECORD_RECORDER_H_
