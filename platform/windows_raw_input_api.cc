// The Raw Input seam bound to user32.
#include "platform/raw_input_api.h"

namespace {

// Forwards each call unchanged to user32; the :: prefix picks the global function, not this
// class's override of the same name, which would call itself.
class WindowsRawInputApi final : public RawInputApi {
 public:
  BOOL RegisterRawInputDevices(const RAWINPUTDEVICE* devices, UINT count,
                               UINT entry_size) override {
    return ::RegisterRawInputDevices(devices, count, entry_size);
  }
  UINT GetRawInputData(HRAWINPUT input, UINT command, void* data, UINT* size,
                       UINT header_size) override {
    return ::GetRawInputData(input, command, data, size, header_size);
  }
  UINT GetRawInputDeviceInfoW(HANDLE device, UINT command, void* data,
                              UINT* size) override {
    return ::GetRawInputDeviceInfoW(device, command, data, size);
  }
};

}  // namespace

RawInputApi& DefaultRawInputApi() {
  // A function-local static, built on the first call and shared by every caller for the rest of
  // the process.
  static WindowsRawInputApi api;
  return api;
}
