// Native builds have no Raw Input, no HID parser, no HID device I/O and no
// XInput. This backend stands in for all four: it registers nothing,
// delivers no packet, knows no device, reads no product string and finds no
// XInput pad, so a handler built on it stays silent.
#include "platform/hid_parser_api.h"
#include "platform/product_string_api.h"
#include "platform/raw_input_api.h"
#include "platform/xinput_api.h"

namespace {

// Every call fails: registration returns FALSE, and the data and info queries return (UINT)-1 with
// the size set to 0, so a caller asking how much to read finds nothing.
class NullRawInputApi final : public RawInputApi {
 public:
  BOOL RegisterRawInputDevices(const RAWINPUTDEVICE*, UINT, UINT) override {
    return 0;
  }
  // A null size pointer is tolerated, so callers need not pass one to see the failure.
  UINT GetRawInputData(HRAWINPUT, UINT, void*, UINT* size, UINT) override {
    if (size != nullptr) *size = 0;
    return static_cast<UINT>(-1);
  }
  UINT GetRawInputDeviceInfoW(HANDLE, UINT, void*, UINT* size) override {
    if (size != nullptr) *size = 0;
    return static_cast<UINT>(-1);
  }
};

// Every status call fails with HIDP_STATUS_INVALID_PREPARSED_DATA.
class NullHidParserApi final : public HidParserApi {
 public:
  NTSTATUS HidP_GetCaps(PHIDP_PREPARSED_DATA, HIDP_CAPS*) override {
    return HIDP_STATUS_INVALID_PREPARSED_DATA;
  }
  NTSTATUS HidP_GetValueCaps(HIDP_REPORT_TYPE, HIDP_VALUE_CAPS*, USHORT* length,
                             PHIDP_PREPARSED_DATA) override {
    // Length outputs are zeroed, so a caller that walks the count it gets back does nothing.
    if (length != nullptr) *length = 0;
    return HIDP_STATUS_INVALID_PREPARSED_DATA;
  }
  NTSTATUS HidP_GetButtonCaps(HIDP_REPORT_TYPE, HIDP_BUTTON_CAPS*,
                              USHORT* length, PHIDP_PREPARSED_DATA) override {
    if (length != nullptr) *length = 0;
    return HIDP_STATUS_INVALID_PREPARSED_DATA;
  }
  // Zero, so any usage list sized from it is empty.
  ULONG HidP_MaxUsageListLength(HIDP_REPORT_TYPE, USAGE,
                                PHIDP_PREPARSED_DATA) override {
    return 0;
  }
  NTSTATUS HidP_GetUsageValue(HIDP_REPORT_TYPE, USAGE, USHORT, USAGE, ULONG*,
                              PHIDP_PREPARSED_DATA, PCHAR, ULONG) override {
    return HIDP_STATUS_INVALID_PREPARSED_DATA;
  }
  NTSTATUS HidP_GetUsages(HIDP_REPORT_TYPE, USAGE, USHORT, USAGE*,
                          ULONG* length, PHIDP_PREPARSED_DATA, PCHAR,
                          ULONG) override {
    if (length != nullptr) *length = 0;
    return HIDP_STATUS_INVALID_PREPARSED_DATA;
  }
  // Zero as well, so the data list sized from it holds nothing.
  ULONG HidP_MaxDataListLength(HIDP_REPORT_TYPE,
                               PHIDP_PREPARSED_DATA) override {
    return 0;
  }
  NTSTATUS HidP_GetData(HIDP_REPORT_TYPE, HIDP_DATA*, ULONG* length,
                        PHIDP_PREPARSED_DATA, PCHAR, ULONG) override {
    if (length != nullptr) *length = 0;
    return HIDP_STATUS_INVALID_PREPARSED_DATA;
  }
  // Discovery gets no blank report to write into, so it learns no report bits.
  NTSTATUS HidP_InitializeReportForID(HIDP_REPORT_TYPE, UCHAR,
                                      PHIDP_PREPARSED_DATA, PCHAR,
                                      ULONG) override {
    return HIDP_STATUS_INVALID_PREPARSED_DATA;
  }
  NTSTATUS HidP_SetUsageValue(HIDP_REPORT_TYPE, USAGE, USHORT, USAGE, ULONG,
                              PHIDP_PREPARSED_DATA, PCHAR, ULONG) override {
    return HIDP_STATUS_INVALID_PREPARSED_DATA;
  }
  NTSTATUS HidP_SetUsages(HIDP_REPORT_TYPE, USAGE, USHORT, USAGE*,
                          ULONG* length, PHIDP_PREPARSED_DATA, PCHAR,
                          ULONG) override {
    *length = 0;
    return HIDP_STATUS_INVALID_PREPARSED_DATA;
  }
};

// Each slot answers ERROR_DEVICE_NOT_CONNECTED, so XInputTriggers::Read leaves every slot empty
// and no pad is ever matched.
class NullXInputApi final : public XInputApi {
 public:
  DWORD XInputGetState(DWORD, XINPUT_STATE*) override {
    return ERROR_DEVICE_NOT_CONNECTED;
  }
};

}  // namespace

// Function-local statics: each is built on first use, once per process, with initialisation that
// C++ makes thread-safe.
XInputApi& DefaultXInputApi() {
  static NullXInputApi api;
  return api;
}

RawInputApi& DefaultRawInputApi() {
  static NullRawInputApi api;
  return api;
}

HidParserApi& DefaultHidParserApi() {
  static NullHidParserApi api;
  return api;
}

// Hands out the same object as NoProductStringApi, so native builds and the replay tool share one.
ProductStringApi& DefaultProductStringApi() { return NoProductStringApi(); }
