// Raw input recorded as it passes through: every call goes on to the real
// raw input, and what came back is shown to an observer. The recorder puts it
// under an unchanged GamepadHandler, so that the handler's own fetch and
// discovery run and the recorder writes down the packets that the handler
// fetched and the device information that it read.
#ifndef TOOLS_SEAMS_RECORDING_RAW_INPUT_H_
#define TOOLS_SEAMS_RECORDING_RAW_INPUT_H_

#include <cstddef>
#include <functional>

#include "platform/raw_input_api.h"
#include "platform/windows_types.h"

namespace seams {

class RecordingRawInput : public RawInputApi {
 public:
  struct Observer {
    // A packet that GetRawInputData copied out whole: its `size` bytes.
    // False holds it back: the fetch then fails, as if raw input had
    // refused it.
    std::function<bool(const BYTE* packet, std::size_t size)> on_packet;
    // A device's RIDI_DEVICEINFO answer.
    std::function<void(HANDLE device, const RID_DEVICE_INFO& info)>
        on_device_info;
  };

  // `added_flags` go into every registration that does not remove one: the
  // recorder adds RIDEV_INPUTSINK, so that it keeps receiving input while
  // another program (the app, say) is in front.
  RecordingRawInput(RawInputApi& inner, DWORD added_flags, Observer observer);

  BOOL RegisterRawInputDevices(const RAWINPUTDEVICE* devices, UINT count,
                               UINT entry_size) override;
  UINT GetRawInputData(HRAWINPUT input, UINT command, void* data, UINT* size,
                       UINT header_size) override;
  UINT GetRawInputDeviceInfoW(HANDLE device, UINT command, void* data,
                              UINT* size) override;

  // Whether the last registration that the handler asked for succeeded;
  // false before any.
  bool registered() const { return registered_; }

 private:
  RawInputApi& inner_;
  const DWORD added_flags_;
  const Observer observer_;
  bool registered_ = false;
};

}  // namespace seams

#endif  // TOOLS_SEAMS_RECORDING_RAW_INPUT_H_
