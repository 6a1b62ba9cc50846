// The HID parser seam bound to hid.dll.
#include "platform/hid_parser_api.h"

namespace {

// Each method forwards its arguments unchanged to the global hid.dll function and returns its
// result as it is.
class WindowsHidParserApi final : public HidParserApi {
 public:
  NTSTATUS HidP_GetCaps(PHIDP_PREPARSED_DATA preparsed,
                        HIDP_CAPS* caps) override {
    // The :: prefix picks the global function; without it the call would name this member and call
    // itself forever.
    return ::HidP_GetCaps(preparsed, caps);
  }
  NTSTATUS HidP_GetValueCaps(HIDP_REPORT_TYPE report_type,
                             HIDP_VALUE_CAPS* value_caps,
                             USHORT* value_caps_length,
                             PHIDP_PREPARSED_DATA preparsed) override {
    // value_caps_length goes through as the same pointer, so hid.dll's count written comes back to
    // the caller.
    return ::HidP_GetValueCaps(report_type, value_caps, value_caps_length,
                               preparsed);
  }
  NTSTATUS HidP_GetButtonCaps(HIDP_REPORT_TYPE report_type,
                              HIDP_BUTTON_CAPS* button_caps,
                              USHORT* button_caps_length,
                              PHIDP_PREPARSED_DATA preparsed) override {
    // Same for button caps: the count written reaches the caller through the shared pointer.
    return ::HidP_GetButtonCaps(report_type, button_caps, button_caps_length,
                                preparsed);
  }
  ULONG HidP_MaxUsageListLength(HIDP_REPORT_TYPE report_type, USAGE usage_page,
                                PHIDP_PREPARSED_DATA preparsed) override {
    // A count, not a status, passed back as it is.
    return ::HidP_MaxUsageListLength(report_type, usage_page, preparsed);
  }
  NTSTATUS HidP_GetUsageValue(HIDP_REPORT_TYPE report_type, USAGE usage_page,
                              USHORT link_collection, USAGE usage,
                              ULONG* usage_value,
                              PHIDP_PREPARSED_DATA preparsed, PCHAR report,
                              ULONG report_length) override {
    // The report pointer and length go to hid.dll as given; the value comes back through
    // usage_value.
    return ::HidP_GetUsageValue(report_type, usage_page, link_collection, usage,
                                usage_value, preparsed, report, report_length);
  }
  NTSTATUS HidP_GetUsages(HIDP_REPORT_TYPE report_type, USAGE usage_page,
                          USHORT link_collection, USAGE* usage_list,
                          ULONG* usage_length, PHIDP_PREPARSED_DATA preparsed,
                          PCHAR report, ULONG report_length) override {
    // usage_length passes through, so the caller sees how many usages hid.dll wrote.
    return ::HidP_GetUsages(report_type, usage_page, link_collection,
                            usage_list, usage_length, preparsed, report,
                            report_length);
  }
  ULONG HidP_MaxDataListLength(HIDP_REPORT_TYPE report_type,
                               PHIDP_PREPARSED_DATA preparsed) override {
    // Forwarded as is: a count, not a status.
    return ::HidP_MaxDataListLength(report_type, preparsed);
  }
  NTSTATUS HidP_GetData(HIDP_REPORT_TYPE report_type, HIDP_DATA* data_list,
                        ULONG* data_length, PHIDP_PREPARSED_DATA preparsed,
                        PCHAR report, ULONG report_length) override {
    // data_length passes through the same way as the usage lists' lengths.
    return ::HidP_GetData(report_type, data_list, data_length, preparsed,
                          report, report_length);
  }
  NTSTATUS HidP_InitializeReportForID(HIDP_REPORT_TYPE report_type,
                                      UCHAR report_id,
                                      PHIDP_PREPARSED_DATA preparsed,
                                      PCHAR report,
                                      ULONG report_length) override {
    // Fills the caller's buffer as a blank report for report_id, over which the Set calls then
    // write.
    return ::HidP_InitializeReportForID(report_type, report_id, preparsed,
                                        report, report_length);
  }
  NTSTATUS HidP_SetUsageValue(HIDP_REPORT_TYPE report_type, USAGE usage_page,
                              USHORT link_collection, USAGE usage,
                              ULONG usage_value, PHIDP_PREPARSED_DATA preparsed,
                              PCHAR report, ULONG report_length) override {
    // Writes into the caller's report buffer, not a copy of it.
    return ::HidP_SetUsageValue(report_type, usage_page, link_collection, usage,
                                usage_value, preparsed, report, report_length);
  }
  NTSTATUS HidP_SetUsages(HIDP_REPORT_TYPE report_type, USAGE usage_page,
                          USHORT link_collection, USAGE* usage_list,
                          ULONG* usage_length, PHIDP_PREPARSED_DATA preparsed,
                          PCHAR report, ULONG report_length) override {
    // usage_length passes through in and out, as with HidP_GetUsages.
    return ::HidP_SetUsages(report_type, usage_page, link_collection,
                            usage_list, usage_length, preparsed, report,
                            report_length);
  }
};

}  // namespace

// One instance, built on first use and kept for the process.
HidParserApi& DefaultHidParserApi() {
  static WindowsHidParserApi api;
  return api;
}
