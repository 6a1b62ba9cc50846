/*
 * Forwards every call to the inner raw input and shows the observer only complete answers. A
 * registration is forwarded with the added flags. A packet is reported when its fetch filled
 * exactly the room given. Device information is reported when the whole record came back.
 */
#include "tools/seams/recording_raw_input.h"

#include <cstring>
#include <utility>
#include <vector>

namespace seams {

RecordingRawInput::RecordingRawInput(RawInputApi& inner, DWORD added_flags,
                                     Observer observer)
    : inner_(inner),
      added_flags_(added_flags),
      observer_(std::move(observer)) {}

BOOL RecordingRawInput::RegisterRawInputDevices(const RAWINPUTDEVICE* devices,
                                                UINT count, UINT entry_size) {
  // The caller's const array stays unchanged; flags go into a copy.
  std::vector<RAWINPUTDEVICE> entries(devices, devices + count);
  for (RAWINPUTDEVICE& entry : entries) {
    // Removal entries keep their flags as given.
    if ((entry.dwFlags & RIDEV_REMOVE) == 0) entry.dwFlags |= added_flags_;
  }
  const BOOL result =
      inner_.RegisterRawInputDevices(entries.data(), count, entry_size);
  // Only the last call counts, so a later failure clears it.
  registered_ = result != 0;
  return result;
}

UINT RecordingRawInput::GetRawInputData(HRAWINPUT input, UINT command,
                                        void* data, UINT* size,
                                        UINT header_size) {
  // Read before the call, which may rewrite *size.
  const UINT room = size != nullptr ? *size : 0;
  const UINT result =
      inner_.GetRawInputData(input, command, data, size, header_size);
  // Only a fetch that filled the room it was given is a whole packet.
  if (data != nullptr && command == RID_INPUT && result == room &&
      result != 0 && result != static_cast<UINT>(-1) && observer_.on_packet &&
      !observer_.on_packet(static_cast<const BYTE*>(data), result)) {
    // The observer's refusal fails the fetch even though the bytes were copied.
    return static_cast<UINT>(-1);
  }
  return result;
}

UINT RecordingRawInput::GetRawInputDeviceInfoW(HANDLE device, UINT command,
                                               void* data, UINT* size) {
  const UINT result =
      inner_.GetRawInputDeviceInfoW(device, command, data, size);
  // Only a full record from a fetch is shown.
  if (command == RIDI_DEVICEINFO && data != nullptr &&
      result == sizeof(RID_DEVICE_INFO) && observer_.on_device_info) {
    RID_DEVICE_INFO info;
    std::memcpy(&info, data, sizeof info);
    observer_.on_device_info(device, info);
  }
  return result;
}

}  // namespace seams
