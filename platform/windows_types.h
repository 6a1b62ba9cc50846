// The few Windows records and constants that the game-controller core uses.
//
// On Windows they come from the SDK headers. Everywhere else they are
// declared here with the layout they have on 64-bit Windows, so that the core
// and its tests build and run natively. windows_layout_check.cc compares the
// two layouts in the Windows build.
#ifndef PLATFORM_WINDOWS_TYPES_H_
#define PLATFORM_WINDOWS_TYPES_H_

#ifdef _WIN32

#include <windows.h>
// mingw's HID headers lack C linkage guards.
#include <xinput.h>
extern "C" {
#include <hidusage.h>
// mingw's hidpi.h uses USAGE from hidusage.h without including it.
#include <hidpi.h>
}

#else  // !_WIN32

#include <cstdint>

using BYTE = std::uint8_t;
using WORD = std::uint16_t;
using SHORT = std::int16_t;
using UCHAR = std::uint8_t;
using BOOLEAN = std::uint8_t;
using USHORT = std::uint16_t;
using USAGE = std::uint16_t;
using UINT = std::uint32_t;
using ULONG = std::uint32_t;
using DWORD = std::uint32_t;
using LONG = std::int32_t;
using BOOL = int;
using NTSTATUS = LONG;
using WPARAM = std::uintptr_t;
using LPARAM = std::intptr_t;
using LRESULT = std::intptr_t;
using HANDLE = void*;
using PCHAR = char*;
// Incomplete tags make each handle a pointer type of its own, so an HWND cannot be passed where an
// HRAWINPUT is wanted.
struct HWND__;
using HWND = HWND__*;
struct HRAWINPUT__;
using HRAWINPUT = HRAWINPUT__*;
struct _HIDP_PREPARSED_DATA;
using PHIDP_PREPARSED_DATA = _HIDP_PREPARSED_DATA*;

// Two DWORDs, then the 8-byte HANDLE and WPARAM at offsets 8 and 16, for 24 bytes; the HID payload
// follows the header.
struct RAWINPUTHEADER {
  DWORD dwType;
  DWORD dwSize;
  HANDLE hDevice;
  WPARAM wParam;
};

// The reports follow the two counts: dwCount reports of dwSizeHid bytes each, so bRawData names
// only the first of dwSizeHid * dwCount bytes.
struct RAWHID {
  DWORD dwSizeHid;
  DWORD dwCount;
  BYTE bRawData[1];
};

// 16 bytes: the two USHORTs and dwFlags fill the first eight, then hwndTarget.
struct RAWINPUTDEVICE {
  USHORT usUsagePage;
  USHORT usUsage;
  DWORD dwFlags;
  HWND hwndTarget;
};

// The core reads input reports only.
enum HIDP_REPORT_TYPE { HidP_Input = 0 };

// Reserved[17] keeps the ten counts at offset 44, making the record 10 + 34 + 20 = 64 bytes.
struct HIDP_CAPS {
  USAGE Usage;
  USAGE UsagePage;
  USHORT InputReportByteLength;
  USHORT OutputReportByteLength;
  USHORT FeatureReportByteLength;
  USHORT Reserved[17];
  USHORT NumberLinkCollectionNodes;
  USHORT NumberInputButtonCaps;
  USHORT NumberInputValueCaps;
  USHORT NumberInputDataIndices;
  USHORT NumberOutputButtonCaps;
  USHORT NumberOutputValueCaps;
  USHORT NumberOutputDataIndices;
  USHORT NumberFeatureButtonCaps;
  USHORT NumberFeatureValueCaps;
  USHORT NumberFeatureDataIndices;
};

// 72 bytes: the LONG fields start at 32 after Reserved2, and the 16-byte union sits at 56, as in
// HIDP_BUTTON_CAPS.
struct HIDP_VALUE_CAPS {
  USAGE UsagePage;
  UCHAR ReportID;
  BOOLEAN IsAlias;
  USHORT BitField;
  USHORT LinkCollection;
  USAGE LinkUsage;
  USAGE LinkUsagePage;
  BOOLEAN IsRange;
  BOOLEAN IsStringRange;
  BOOLEAN IsDesignatorRange;
  BOOLEAN IsAbsolute;
  BOOLEAN HasNull;
  UCHAR Reserved;
  USHORT BitSize;
  USHORT ReportCount;
  USHORT Reserved2[5];
  ULONG UnitsExp;
  ULONG Units;
  LONG LogicalMin;
  LONG LogicalMax;
  LONG PhysicalMin;
  LONG PhysicalMax;
  // Range is read when IsRange is set, NotRange otherwise; Usage overlays UsageMin and DataIndex
  // overlays DataIndexMin.
  union {
    struct {
      USAGE UsageMin;
      USAGE UsageMax;
      USHORT StringMin;
      USHORT StringMax;
      USHORT DesignatorMin;
      USHORT DesignatorMax;
      USHORT DataIndexMin;
      USHORT DataIndexMax;
    } Range;
    struct {
      USAGE Usage;
      USAGE Reserved1;
      USHORT StringIndex;
      USHORT Reserved2;
      USHORT DesignatorIndex;
      USHORT Reserved3;
      USHORT DataIndex;
      USHORT Reserved4;
    } NotRange;
  };
};

// 8 bytes; On shares the low byte of RawValue, and button entries are read through On, value
// entries through RawValue.
struct HIDP_DATA {
  USHORT DataIndex;
  USHORT Reserved;
  union {
    ULONG RawValue;
    BOOLEAN On;
  };
};

// The ten reserved ULONGs take offsets 16 to 55, putting the union at 56 and the record at 72
// bytes.
struct HIDP_BUTTON_CAPS {
  USAGE UsagePage;
  UCHAR ReportID;
  BOOLEAN IsAlias;
  USHORT BitField;
  USHORT LinkCollection;
  USAGE LinkUsage;
  USAGE LinkUsagePage;
  BOOLEAN IsRange;
  BOOLEAN IsStringRange;
  BOOLEAN IsDesignatorRange;
  BOOLEAN IsAbsolute;
  ULONG Reserved[10];
  union {
    struct {
      USAGE UsageMin;
      USAGE UsageMax;
      USHORT StringMin;
      USHORT StringMax;
      USHORT DesignatorMin;
      USHORT DesignatorMax;
      USHORT DataIndexMin;
      USHORT DataIndexMax;
    } Range;
    struct {
      USAGE Usage;
      USAGE Reserved1;
      USHORT StringIndex;
      USHORT Reserved2;
      USHORT DesignatorIndex;
      USHORT Reserved3;
      USHORT DataIndex;
      USHORT Reserved4;
    } NotRange;
  };
};

// 12 bytes: two trigger bytes after wButtons, then four signed 16-bit stick axes; XINPUT_STATE
// adds the packet number for 16.
struct XINPUT_GAMEPAD {
  WORD wButtons;
  BYTE bLeftTrigger;
  BYTE bRightTrigger;
  SHORT sThumbLX;
  SHORT sThumbLY;
  SHORT sThumbRX;
  SHORT sThumbRY;
};

struct XINPUT_STATE {
  DWORD dwPacketNumber;
  XINPUT_GAMEPAD Gamepad;
};

// User indices run 0 to 3; an index with no pad answers ERROR_DEVICE_NOT_CONNECTED.
constexpr DWORD XUSER_MAX_COUNT = 4;
constexpr DWORD ERROR_SUCCESS = 0;
constexpr DWORD ERROR_DEVICE_NOT_CONNECTED = 1167;

struct RID_DEVICE_INFO_MOUSE {
  DWORD dwId;
  DWORD dwNumberOfButtons;
  DWORD dwSampleRate;
  BOOL fHasHorizontalWheel;
};

struct RID_DEVICE_INFO_KEYBOARD {
  DWORD dwType;
  DWORD dwSubType;
  DWORD dwKeyboardMode;
  DWORD dwNumberOfFunctionKeys;
  DWORD dwNumberOfIndicators;
  DWORD dwNumberOfKeysTotal;
};

struct RID_DEVICE_INFO_HID {
  DWORD dwVendorId;
  DWORD dwProductId;
  DWORD dwVersionNumber;
  USHORT usUsagePage;
  USHORT usUsage;
};

// 32 bytes: the union is as large as the keyboard record, 24 bytes; dwType says which member holds
// data, hid when it is RIM_TYPEHID.
struct RID_DEVICE_INFO {
  DWORD cbSize;
  DWORD dwType;
  union {
    RID_DEVICE_INFO_MOUSE mouse;
    RID_DEVICE_INFO_KEYBOARD keyboard;
    RID_DEVICE_INFO_HID hid;
  };
};

// Command values for GetRawInputData and GetRawInputDeviceInfoW; the RIDEV flags are distinct bits
// combined with | in RAWINPUTDEVICE.dwFlags.
constexpr DWORD RIM_TYPEHID = 2;
constexpr UINT RID_INPUT = 0x10000003;
constexpr UINT RIDI_PREPARSEDDATA = 0x20000005;
constexpr UINT RIDI_DEVICENAME = 0x20000007;
constexpr UINT RIDI_DEVICEINFO = 0x2000000b;
constexpr DWORD RIDEV_REMOVE = 0x00000001;
constexpr DWORD RIDEV_INPUTSINK = 0x00000100;
constexpr DWORD RIDEV_DEVNOTIFY = 0x00002000;
constexpr WPARAM GIDC_REMOVAL = 2;

// 0xC0110001 exceeds LONG's range, so it is cast from unsigned and comes out negative, the sign
// NTSTATUS error codes carry.
constexpr NTSTATUS HIDP_STATUS_SUCCESS = 0x00110000;
constexpr NTSTATUS HIDP_STATUS_INVALID_PREPARSED_DATA =
    static_cast<NTSTATUS>(0xC0110001u);

#endif  // _WIN32

#endif  // PLATFORM_WINDOWS_TYPES_H_
