// A HID parser for tests, tools and benchmarks: each device is a small
// script of capabilities and of where its values and buttons sit in a
// report.
#ifndef TESTS_SUPPORT_SCRIPTED_HID_PARSER_H_
#define TESTS_SUPPORT_SCRIPTED_HID_PARSER_H_

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/hid_parser_api.h"
#include "tests/support/windows_test_types.h"

namespace ostrel::test {

// One value usage in the scripted report layout. Byte 0 of every report is
// its report ID; a field is read only from reports with its ID.
struct ValueField {
  USAGE usage;
  std::size_t offset;  // the byte the field starts in
  int bits;            // 1..32, little-endian
  UCHAR report_id = 0;
  USAGE usage_page = 0x01;
  int first_bit = 0;  // where in its first byte the field starts, 0..7
  // What HidP_GetData names the field by.
  USHORT data_index = 0;
};

// A consumer-page button: one bit of a report.
struct ConsumerBit {
  USAGE usage;
  UCHAR report_id;
  std::size_t offset;  // the byte
  int bit;             // 0..7
};

struct ScriptedDevice {
  // The first this many HidP_GetCaps calls fail.
  int caps_failures = 0;
  // NumberInputValueCaps is their count.
  std::vector<HIDP_VALUE_CAPS> value_caps;
  // How many of value_caps the parser fills in, and what it says about it.
  std::optional<std::size_t> value_caps_filled;
  NTSTATUS value_caps_status = HIDP_STATUS_SUCCESS;
  USHORT button_caps = 0;  // NumberInputButtonCaps
  // What HidP_GetButtonCaps hands out; a device that counts button caps
  // but lists none refuses the call.
  std::vector<HIDP_BUTTON_CAPS> button_caps_list;
  ULONG max_usage_list_length = 0;
  // InputReportByteLength; when set, shorter reports are refused whole.
  USHORT input_report_length = 0;
  std::vector<ValueField> values;
  // Buttons: button_slots of them from button_offset on, each either a byte
  // that holds one pressed usage (0 for none), or, with button_bits, a bit
  // (from bit button_first_bit of that byte) that holds usage slot + 1.
  UCHAR button_report_id = 0;
  std::size_t button_offset = 0;
  std::size_t button_slots = 0;
  bool button_bits = false;
  int button_first_bit = 0;
  // Consumer-page buttons, listed by HidP_GetUsages on page 0x0C for a
  // report whose ID one of them has.
  std::vector<ConsumerBit> consumer_bits;
};

HIDP_VALUE_CAPS ValueCap(USAGE usage, LONG min, LONG max, USHORT bits,
                         USAGE page = 0x01);
// A cap for buttons `first` to `last`, each a bit of its own.
HIDP_BUTTON_CAPS ButtonRangeCap(USAGE first, USAGE last, UCHAR report_id = 0,
                                USAGE page = 0x09);
HIDP_VALUE_CAPS RangeCap(USAGE first, USAGE last, LONG min, LONG max,
                         USHORT bits, USAGE page = 0x01);

// Preparsed data names its script: byte i of it is (index + i) & 0xFF, so a
// truncated or stale copy is noticed as well as a wrong device.
class ScriptedHidParser : public HidParserApi {
 public:
  static constexpr std::size_t kPreparsedSize = 48;
  static constexpr std::size_t kMaxReports = 10000;

  // Checked, the parser holds every call to the contract the handler must
  // keep and keeps the bytes of every report it is handed, up to
  // kMaxReports. Long streams (the soak, the benchmarks) leave that out: it
  // costs time and memory per report.
  explicit ScriptedHidParser(bool checked = true) : checked_(checked) {}

  // Returns the preparsed data that the raw-input fake hands out for it.
  std::vector<BYTE> Add(ScriptedDevice device);

  NTSTATUS HidP_GetCaps(PHIDP_PREPARSED_DATA preparsed,
                        HIDP_CAPS* caps) override;
  NTSTATUS HidP_GetValueCaps(HIDP_REPORT_TYPE report_type,
                             HIDP_VALUE_CAPS* value_caps,
                             USHORT* value_caps_length,
                             PHIDP_PREPARSED_DATA preparsed) override;
  NTSTATUS HidP_GetButtonCaps(HIDP_REPORT_TYPE report_type,
                              HIDP_BUTTON_CAPS* button_caps,
                              USHORT* button_caps_length,
                              PHIDP_PREPARSED_DATA preparsed) override;
  ULONG HidP_MaxUsageListLength(HIDP_REPORT_TYPE report_type, USAGE usage_page,
                                PHIDP_PREPARSED_DATA preparsed) override;
  NTSTATUS HidP_GetUsageValue(HIDP_REPORT_TYPE report_type, USAGE usage_page,
                              USHORT link_collection, USAGE usage,
                              ULONG* usage_value,
                              PHIDP_PREPARSED_DATA preparsed, PCHAR report,
                              ULONG report_length) override;
  NTSTATUS HidP_GetUsages(HIDP_REPORT_TYPE report_type, USAGE usage_page,
                          USHORT link_collection, USAGE* usage_list,
                          ULONG* usage_length, PHIDP_PREPARSED_DATA preparsed,
                          PCHAR report, ULONG report_length) override;
  // One data item per value field and button slot.
  ULONG HidP_MaxDataListLength(HIDP_REPORT_TYPE report_type,
                               PHIDP_PREPARSED_DATA preparsed) override;
  // The values of the report's fields, in script order; buttons, which the
  // real parser lists when held, are left out.
  NTSTATUS HidP_GetData(HIDP_REPORT_TYPE report_type, HIDP_DATA* data_list,
                        ULONG* data_length, PHIDP_PREPARSED_DATA preparsed,
                        PCHAR report, ULONG report_length) override;
  // A blank report is all zeros after its ID: the scripted fields have no
  // null values.
  NTSTATUS HidP_InitializeReportForID(HIDP_REPORT_TYPE report_type,
                                      UCHAR report_id,
                                      PHIDP_PREPARSED_DATA preparsed,
                                      PCHAR report,
                                      ULONG report_length) override;
  NTSTATUS HidP_SetUsageValue(HIDP_REPORT_TYPE report_type, USAGE usage_page,
                              USHORT link_collection, USAGE usage,
                              ULONG usage_value, PHIDP_PREPARSED_DATA preparsed,
                              PCHAR report, ULONG report_length) override;
  // Sets the listed buttons in a report with a bit per button.
  NTSTATUS HidP_SetUsages(HIDP_REPORT_TYPE report_type, USAGE usage_page,
                          USHORT link_collection, USAGE* usage_list,
                          ULONG* usage_length, PHIDP_PREPARSED_DATA preparsed,
                          PCHAR report, ULONG report_length) override;

  // Calls that broke the contract the handler must keep (wrong page, report
  // type, link collection, unzeroed output, unknown preparsed data).
  const std::vector<std::string>& misuse() const { return misuse_; }
  // The bytes of every report handed to HidP_GetUsages, in call order.
  const std::vector<std::vector<BYTE>>& button_reports() const {
    return button_reports_;
  }
  int value_reads() const { return value_reads_; }
  int data_reads() const { return data_reads_; }

 private:
  ScriptedDevice* Find(PHIDP_PREPARSED_DATA preparsed, const char* call);
  // HidP_GetUsages on the consumer page.
  NTSTATUS ConsumerUsages(const ScriptedDevice& device, USAGE* usage_list,
                          ULONG* usage_length, const BYTE* report,
                          ULONG report_length);
  void Check(bool kept, const char* call, const char* what);
  void Misuse(const char* call, const std::string& what);

  const bool checked_;
  std::vector<ScriptedDevice> devices_;
  std::vector<std::string> misuse_;
  std::vector<std::vector<BYTE>> button_reports_;
  int value_reads_ = 0;
  int data_reads_ = 0;
};

}  // namespace ostrel::test

#endif  // TESTS_SUPPORT_SCRIPTED_HID_PARSER_H_
