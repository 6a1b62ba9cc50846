// The raw-input seam played from a script: one HID device whose preparsed
// data is fixed, and whose packets are handed over one at a time.
#ifndef TOOLS_REPLAY_SCRIPTED_RAW_INPUT_H_
#define TOOLS_REPLAY_SCRIPTED_RAW_INPUT_H_

#include <cstdint>
#include <vector>

#include "platform/raw_input_api.h"
#include "platform/windows_types.h"

namespace replay {

class ScriptedRawInput : public RawInputApi {
 public:
  explicit ScriptedRawInput(std::vector<BYTE> preparsed_data);

  // The raw input handle of the one device.
  static HANDLE Device();

  // Makes a packet of `reports` (all of one length, at least one) and
  // returns its handle, which stays valid until the next call.
  HRAWINPUT Deliver(const std::vector<std::vector<std::uint8_t>>& reports);

  // Accepts every registration: the replay has no window to send input to.
  BOOL RegisterRawInputDevices(const RAWINPUTDEVICE* devices, UINT count,
                               UINT entry_size) override;
  // RID_INPUT of the current packet, with the size protocol of user32: a
  // null buffer asks for the size, a buffer that is too small fails.
  UINT GetRawInputData(HRAWINPUT input, UINT command, void* data, UINT* size,
                       UINT header_size) override;
  // RIDI_PREPARSEDDATA of the device, with the same size protocol.
  UINT GetRawInputDeviceInfoW(HANDLE device, UINT command, void* data,
                              UINT* size) override;

 private:
  const std::vector<BYTE> preparsed_data_;
  std::vector<BYTE> packet_;
  std::uintptr_t packet_number_ = 0;
};

}  // namespace replay

#endif  // TOOLS_REPLAY_SCRIPTED_RAW_INPUT_H_
