// The Raw Input calls that the game-controller handler makes, as a seam.
#ifndef PLATFORM_RAW_INPUT_API_H_
#define PLATFORM_RAW_INPUT_API_H_

#include "platform/windows_types.h"

class RawInputApi {
 public:
  virtual ~RawInputApi() = default;

  virtual BOOL RegisterRawInputDevices(const RAWINPUTDEVICE* devices,
                                       UINT count, UINT entry_size) = 0;
  virtual UINT GetRawInputData(HRAWINPUT input, UINT command, void* data,
                               UINT* size, UINT header_size) = 0;
  virtual UINT GetRawInputDeviceInfoW(HANDLE device, UINT command, void* data,
                                      UINT* size) = 0;
};

// The binding that the handler uses when its owner names none: the real
// user32 calls on Windows, a backend without devices elsewhere.
RawInputApi& DefaultRawInputApi();

#endif  // PLATFORM_RAW_INPUT_API_H_
