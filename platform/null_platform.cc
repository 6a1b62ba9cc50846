// Native builds have no Raw Input and no HID parser. This backend stands in
// for both: it registers nothing, delivers no packet and knows no device, so
// a handler built on it stays silent.
#include "platform/hid_parser_api.h"
#include "platform/raw_input_api.h"

namespace {

class NullRawInputApi final : public RawInputApi {
 public:
  BOOL RegisterRawInputDevices(const RAWINPUTDEVICE*, UINT, UINT) override {
    return 0;
  }
  UINT GetRawInputData(HRAWINPUT, UINT, void*, UINT* size, UINT) override {
    if (size != nullptr) *size = 0;
    return static_cast<UINT>(-1);
  }
  UINT GetRawInputDeviceInfoW(HANDLE, UINT, void*, UINT* size) override {
    if (size != nullptr) *size = 0;
    return static_cast<UINT>(-1);
  }
};

class NullHidParserApi final : public HidParserApi {
 public:
  NTSTATUS HidP_GetCaps(PHIDP_PREPARSED_DATA, HIDP_CAPS*) override {
    return HIDP_STATUS_INVALID_PREPARSED_DATA;
  }
  NTSTATUS HidP_GetValueCaps(HIDP_REPORT_TYPE, HIDP_VALUE_CAPS*,
                             USHORT* length, PHIDP_PREPARSED_DATA) override {
    if (length != nullptr) *length = 0;
    return HIDP_STATUS_INVALID_PREPARSED_DATA;
  }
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
};

}  // namespace

RawInputApi& DefaultRawInputApi() {
  static NullRawInputApi api;
  return api;
}

HidParserApi& DefaultHidParserApi() {
  static NullHidParserApi api;
  return api;
}
