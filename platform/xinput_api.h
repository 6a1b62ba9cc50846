// The XInput call that the game-controller handler makes, as a seam: the
// state of the XInput slot a raw-input Xbox pad is matched to, whose two
// triggers the pad's HID collection merges into one axis.
#ifndef PLATFORM_XINPUT_API_H_
#define PLATFORM_XINPUT_API_H_

#include <memory>

#include "platform/windows_types.h"

class XInputApi {
 public:
  virtual ~XInputApi() = default;

  // ERROR_SUCCESS with the slot's state, or an error (a slot with no pad
  // answers ERROR_DEVICE_NOT_CONNECTED).
  virtual DWORD XInputGetState(DWORD user_index, XINPUT_STATE* state) = 0;
};

// The binding that the handler uses when its owner names none: xinput1_4.dll
// from the system folder, loaded on the first call, on Windows; where that
// library is missing, and everywhere else, no slot has a pad.
XInputApi& DefaultXInputApi();

#ifdef _WIN32
// The Windows binding on the library `library_name` from the system folder,
// as DefaultXInputApi is on xinput1_4.dll: with a library that is missing,
// every slot is empty.
std::unique_ptr<XInputApi> SystemXInputApi(const wchar_t* library_name);
#endif

#endif  // PLATFORM_XINPUT_API_H_
