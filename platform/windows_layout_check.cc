// The native declarations in windows_types.h must match the SDK's records
// byte for byte; these figures are those of 64-bit Windows.
#include <cstddef>

#include "platform/windows_types.h"

// Handles and pointers are 8 bytes, so every size and offset below holds only for 64-bit builds; a
// 32-bit build stops here first.
static_assert(sizeof(void*) == 8, "the host is a 64-bit program");
// Two DWORDs, then the device handle at 8, then an 8-byte wParam, for 24 in all.
static_assert(sizeof(RAWINPUTHEADER) == 24, "RAWINPUTHEADER");
static_assert(offsetof(RAWINPUTHEADER, hDevice) == 8, "RAWINPUTHEADER");
// With the header at 24 and bRawData at 8, kRawHidReportsOffset comes to 32, which raw_hid_packet
// relies on.
static_assert(offsetof(RAWHID, dwSizeHid) == 0, "RAWHID");
static_assert(offsetof(RAWHID, dwCount) == 4, "RAWHID");
static_assert(offsetof(RAWHID, bRawData) == 8, "RAWHID");
// Two USHORTs and a DWORD fill 8 bytes, so the window handle lands at 8.
static_assert(sizeof(RAWINPUTDEVICE) == 16, "RAWINPUTDEVICE");
static_assert(offsetof(RAWINPUTDEVICE, hwndTarget) == 8, "RAWINPUTDEVICE");
// HIDP_CAPS is read only up to the input caps counts checked below.
static_assert(sizeof(HIDP_CAPS) == 64, "HIDP_CAPS");
// DataIndex and RawValue share 8 bytes with a USHORT between them.
static_assert(sizeof(HIDP_DATA) == 8, "HIDP_DATA");
static_assert(offsetof(HIDP_DATA, DataIndex) == 0, "HIDP_DATA");
static_assert(offsetof(HIDP_DATA, RawValue) == 4, "HIDP_DATA");
static_assert(offsetof(HIDP_CAPS, NumberInputButtonCaps) == 46, "HIDP_CAPS");
static_assert(offsetof(HIDP_CAPS, NumberInputValueCaps) == 48, "HIDP_CAPS");
// Value caps are read as an array, so the stride of 72 must match.
static_assert(sizeof(HIDP_VALUE_CAPS) == 72, "HIDP_VALUE_CAPS");
static_assert(offsetof(HIDP_VALUE_CAPS, IsRange) == 12, "HIDP_VALUE_CAPS");
static_assert(offsetof(HIDP_VALUE_CAPS, BitSize) == 18, "HIDP_VALUE_CAPS");
static_assert(offsetof(HIDP_VALUE_CAPS, LogicalMin) == 40, "HIDP_VALUE_CAPS");
static_assert(offsetof(HIDP_VALUE_CAPS, LogicalMax) == 44, "HIDP_VALUE_CAPS");
// Range and NotRange share a union, so UsageMin and Usage both sit at 56.
static_assert(offsetof(HIDP_VALUE_CAPS, Range.UsageMin) == 56,
              "HIDP_VALUE_CAPS");
static_assert(offsetof(HIDP_VALUE_CAPS, Range.UsageMax) == 58,
              "HIDP_VALUE_CAPS");
static_assert(offsetof(HIDP_VALUE_CAPS, NotRange.Usage) == 56,
              "HIDP_VALUE_CAPS");
// Button caps use the same union layout and stride as value caps.
static_assert(sizeof(HIDP_BUTTON_CAPS) == 72, "HIDP_BUTTON_CAPS");
static_assert(offsetof(HIDP_BUTTON_CAPS, ReportID) == 2, "HIDP_BUTTON_CAPS");
static_assert(offsetof(HIDP_BUTTON_CAPS, BitField) == 4, "HIDP_BUTTON_CAPS");
static_assert(offsetof(HIDP_BUTTON_CAPS, IsRange) == 12, "HIDP_BUTTON_CAPS");
static_assert(offsetof(HIDP_BUTTON_CAPS, Range.UsageMin) == 56,
              "HIDP_BUTTON_CAPS");
static_assert(offsetof(HIDP_BUTTON_CAPS, LinkCollection) == 6,
              "HIDP_BUTTON_CAPS");
static_assert(offsetof(HIDP_BUTTON_CAPS, Range.UsageMax) == 58,
              "HIDP_BUTTON_CAPS");
static_assert(offsetof(HIDP_BUTTON_CAPS, NotRange.Usage) == 56,
              "HIDP_BUTTON_CAPS");
static_assert(offsetof(HIDP_VALUE_CAPS, LinkCollection) == 6,
              "HIDP_VALUE_CAPS");
// wButtons takes 2 bytes and the triggers 1 each, so the four SHORT stick values run from 4 to 10.
static_assert(sizeof(XINPUT_GAMEPAD) == 12 &&
                  offsetof(XINPUT_GAMEPAD, sThumbLX) == 4 &&
                  offsetof(XINPUT_GAMEPAD, sThumbRY) == 10,
              "XINPUT_GAMEPAD");
// A DWORD packet number sits before Gamepad, which starts at 4.
static_assert(sizeof(XINPUT_STATE) == 16 &&
                  offsetof(XINPUT_STATE, Gamepad) == 4,
              "XINPUT_STATE");
// XUSER_MAX_COUNT matches XInputMatcher::kSlots, the slots Read polls.
static_assert(XUSER_MAX_COUNT == 4 && ERROR_SUCCESS == 0 &&
                  ERROR_DEVICE_NOT_CONNECTED == 1167,
              "XInput constants");
static_assert(sizeof(RID_DEVICE_INFO) == 32, "RID_DEVICE_INFO");
static_assert(offsetof(RID_DEVICE_INFO, hid) == 8, "RID_DEVICE_INFO");
static_assert(offsetof(RID_DEVICE_INFO_HID, dwVersionNumber) == 8,
              "RID_DEVICE_INFO_HID");
static_assert(offsetof(RID_DEVICE_INFO_HID, usUsage) == 14,
              "RID_DEVICE_INFO_HID");
// These values are declared by hand here, so each must equal the SDK's.
static_assert(RIM_TYPEHID == 2 && RID_INPUT == 0x10000003 &&
                  RIDI_PREPARSEDDATA == 0x20000005 &&
                  RIDI_DEVICENAME == 0x20000007 &&
                  RIDI_DEVICEINFO == 0x2000000b && RIDEV_REMOVE == 1 &&
                  RIDEV_INPUTSINK == 0x100 && RIDEV_DEVNOTIFY == 0x2000 &&
                  GIDC_REMOVAL == 2,
              "raw input constants");
// Success is not zero, which is why callers compare with HIDP_STATUS_SUCCESS.
static_assert(HIDP_STATUS_SUCCESS == 0x00110000 &&
                  HIDP_STATUS_INVALID_PREPARSED_DATA ==
                      static_cast<NTSTATUS>(0xC0110001u),
              "HID parser statuses");
// Input reports are type 0, the type the handler passes for every read.
static_assert(HidP_Input == 0, "HID report type");
