// The HID parser calls that the game-controller handler makes, as a seam.
#ifndef PLATFORM_HID_PARSER_API_H_
#define PLATFORM_HID_PARSER_API_H_

#include "platform/windows_types.h"

// Each method has the parameters of the hid.dll function of the same name, so a test or a platform
// without HID can stand in for the parser.
class HidParserApi {
 public:
  // Bindings are held and used through this base, so the destructor is virtual.
  virtual ~HidParserApi() = default;

  // Success is HIDP_STATUS_SUCCESS, which is not zero, so callers must compare with it rather than
  // test the status for zero.
  virtual NTSTATUS HidP_GetCaps(PHIDP_PREPARSED_DATA preparsed,
                                HIDP_CAPS* caps) = 0;
  // The length is in and out: the array's capacity going in, the count of caps written coming out.
  virtual NTSTATUS HidP_GetValueCaps(HIDP_REPORT_TYPE report_type,
                                     HIDP_VALUE_CAPS* value_caps,
                                     USHORT* value_caps_length,
                                     PHIDP_PREPARSED_DATA preparsed) = 0;
  // Same in-and-out length as the value caps, here counting button caps.
  virtual NTSTATUS HidP_GetButtonCaps(HIDP_REPORT_TYPE report_type,
                                      HIDP_BUTTON_CAPS* button_caps,
                                      USHORT* button_caps_length,
                                      PHIDP_PREPARSED_DATA preparsed) = 0;
  // Returns a count, not a status; the null binding answers 0, so a buffer sized from it is empty.
  virtual ULONG HidP_MaxUsageListLength(HIDP_REPORT_TYPE report_type,
                                        USAGE usage_page,
                                        PHIDP_PREPARSED_DATA preparsed) = 0;
  // Reads one value from the report bytes, chosen by page, link collection and usage.
  virtual NTSTATUS HidP_GetUsageValue(HIDP_REPORT_TYPE report_type,
                                      USAGE usage_page, USHORT link_collection,
                                      USAGE usage, ULONG* usage_value,
                                      PHIDP_PREPARSED_DATA preparsed,
                                      PCHAR report, ULONG report_length) = 0;
  // usage_length is in and out: the list's capacity going in, the usages pressed coming out.
  virtual NTSTATUS HidP_GetUsages(HIDP_REPORT_TYPE report_type,
                                  USAGE usage_page, USHORT link_collection,
                                  USAGE* usage_list, ULONG* usage_length,
                                  PHIDP_PREPARSED_DATA preparsed, PCHAR report,
                                  ULONG report_length) = 0;
  // The size for the data list that HidP_GetData fills.
  virtual ULONG HidP_MaxDataListLength(HIDP_REPORT_TYPE report_type,
                                       PHIDP_PREPARSED_DATA preparsed) = 0;
  // data_length is in and out, like the usage lists.
  virtual NTSTATUS HidP_GetData(HIDP_REPORT_TYPE report_type,
                                HIDP_DATA* data_list, ULONG* data_length,
                                PHIDP_PREPARSED_DATA preparsed, PCHAR report,
                                ULONG report_length) = 0;
  // Discovery writes fields into a blank report to learn which bits of a
  // report the handler's reads depend on.
  virtual NTSTATUS HidP_InitializeReportForID(HIDP_REPORT_TYPE report_type,
                                              UCHAR report_id,
                                              PHIDP_PREPARSED_DATA preparsed,
                                              PCHAR report,
                                              ULONG report_length) = 0;
  // The writing counterpart of HidP_GetUsageValue, used on the blank report from
  // HidP_InitializeReportForID.
  virtual NTSTATUS HidP_SetUsageValue(HIDP_REPORT_TYPE report_type,
                                      USAGE usage_page, USHORT link_collection,
                                      USAGE usage, ULONG usage_value,
                                      PHIDP_PREPARSED_DATA preparsed,
                                      PCHAR report, ULONG report_length) = 0;
  // Sets the listed usages in a report, the writing counterpart of HidP_GetUsages.
  virtual NTSTATUS HidP_SetUsages(HIDP_REPORT_TYPE report_type,
                                  USAGE usage_page, USHORT link_collection,
                                  USAGE* usage_list, ULONG* usage_length,
                                  PHIDP_PREPARSED_DATA preparsed, PCHAR report,
                                  ULONG report_length) = 0;
};

// The binding that the handler uses when its owner names none: hid.dll on
// Windows, a parser that knows no device elsewhere.
HidParserApi& DefaultHidParserApi();

#endif  // PLATFORM_HID_PARSER_API_H_
