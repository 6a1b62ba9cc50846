// Turns the raw input that ostrel_record.exe receives into recording lines:
// a device record at each device's first packet, a product record when the
// device's product string comes back, a packet record per packet, a removal
// record per removal, and an event record for every event that an unchanged
// GamepadHandler sends for them.
#ifndef TOOLS_RECORD_RECORDER_H_
#define TOOLS_RECORD_RECORDER_H_

#include <windows.h>

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "manual_controls/gamepad_handler.h"
#include "manual_controls/product_name_queries.h"
#include "tools/recording/packet_raw_input.h"
#include "tools/replay/printing_messenger.h"

namespace record {

class Recorder {
 public:
  // `write_line` takes each line without its "\n"; `start` and `frequency`
  // are the high-resolution counter's reading at the start and its rate.
  Recorder(std::function<void(const std::string&)> write_line, LONGLONG start,
           LONGLONG frequency);

  Recorder(const Recorder&) = delete;
  Recorder& operator=(const Recorder&) = delete;

  // Opens the handler's event stream. False when the channel refused it.
  bool Start(std::string* error);

  // One WM_INPUT packet.
  void OnRawInput(HRAWINPUT input);
  // One WM_INPUT_DEVICE_CHANGE notice.
  void OnDeviceChange(WPARAM change, HANDLE device);

  // Cancels the product-string queries and waits for them to come back; no
  // product record is written afterwards. For the end of the recording,
  // before the file's last flush.
  void StopProductQueries();

  int devices() const { return next_number_; }
  std::int64_t packets() const { return packets_; }
  std::int64_t events() const { return events_; }
  // Packets left out because their device could not be described yet.
  std::int64_t skipped() const { return skipped_; }
  // Empty until the handler sent something that is not an event.
  const std::string& fault() const { return messenger_.fault(); }

 private:
  // The device's recording number, describing the device first when it is
  // new; false when Windows does not describe it (yet).
  bool NumberOf(HANDLE device, std::uint32_t* number);
  std::int64_t Microseconds() const;
  void OnProductNames(std::vector<ProductNameQueries::Answer> answers);

  const std::function<void(const std::string&)> write_line_;
  const LONGLONG start_;
  const LONGLONG frequency_;
  std::map<HANDLE, std::uint32_t> numbers_;
  std::uint32_t next_number_ = 0;
  std::int64_t packets_ = 0;
  std::int64_t events_ = 0;
  std::int64_t skipped_ = 0;

  // The handler is declared after the two it uses, so that it goes first.
  recording::PacketRawInput raw_input_;
  replay::PrintingMessenger messenger_;
  GamepadHandler handler_;
  // Last: its answers write lines and read the device numbers. Keyed by the
  // device's recording number, which a device never shares with another.
  std::optional<ProductNameQueries> name_queries_;
};

}  // namespace record

#endif  // TOOLS_RECORD_RECORDER_H_
