// The raw-input seam of a GamepadHandler that does not own raw input: the
// recorder (which registers and fetches itself) and the replay of a
// recording. Registration does nothing, a fetch returns the packet handed
// over last, and a device's preparsed data is the blob it was given.
#ifndef TOOLS_RECORDING_PACKET_RAW_INPUT_H_
#define TOOLS_RECORDING_PACKET_RAW_INPUT_H_

#include <cstdint>
#include <map>
#include <vector>

#include "platform/raw_input_api.h"
#include "platform/windows_types.h"

namespace recording {

class PacketRawInput : public RawInputApi {
 public:
  using Bytes = std::vector<BYTE>;

  // A RAWINPUT of type HID from `device`: header, then RAWHID with `count`
  // reports of `size_hid` bytes (`reports`, back to back).
  static Bytes BuildPacket(HANDLE device, DWORD size_hid, DWORD count,
                           const std::vector<std::uint8_t>& reports);

  // The device's preparsed data, as RIDI_PREPARSEDDATA returns it until the
  // device is forgotten.
  void SetPreparsedData(HANDLE device, Bytes preparsed_data);
  void Forget(HANDLE device);

  // Takes a whole RAWINPUT packet and returns the handle under which
  // GetRawInputData gives it back, until the next call.
  HRAWINPUT Deliver(Bytes packet);

  // Does nothing: whoever owns raw input keeps its own registration, which
  // the handler's Initialize and destructor would otherwise replace or
  // remove (registration is per process and usage).
  BOOL RegisterRawInputDevices(const RAWINPUTDEVICE* devices, UINT count,
                               UINT entry_size) override;
  // RID_INPUT of the packet delivered last, with the size protocol of
  // user32: a null buffer asks for the size, a buffer too small fails.
  UINT GetRawInputData(HRAWINPUT input, UINT command, void* data, UINT* size,
                       UINT header_size) override;
  // RIDI_PREPARSEDDATA of a device that has a blob, with the same protocol.
  UINT GetRawInputDeviceInfoW(HANDLE device, UINT command, void* data,
                              UINT* size) override;

 private:
  struct HandleLess {
    bool operator()(HANDLE a, HANDLE b) const {
      return reinterpret_cast<std::uintptr_t>(a) <
             reinterpret_cast<std::uintptr_t>(b);
    }
  };

  std::map<HANDLE, Bytes, HandleLess> preparsed_data_;
  Bytes packet_;
  std::uintptr_t packet_number_ = 0;
};

}  // namespace recording

#endif  // TOOLS_RECORDING_PACKET_RAW_INPUT_H_
