// Seams for long streams of reports: Raw Input that hands over one packet at
// a time from a buffer it reuses, a HID parser that reads fields out of the
// report bytes the way hid.dll does, and a messenger that plays a listening
// Dart side and only counts what it is sent. None of them allocates once it
// has seen the largest packet, so that what a benchmark or the soak counts
// is the handler's own doing.
#ifndef TESTS_NATIVE_SOAK_STREAM_SEAMS_H_
#define TESTS_NATIVE_SOAK_STREAM_SEAMS_H_

#include <flutter/binary_messenger.h>

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "platform/hid_parser_api.h"
#include "platform/raw_input_api.h"

namespace ostrel::stream {

// A value field of a report: `bits` bits from bit `bit_offset`, after the
// report ID byte has been checked.
struct Field {
  USAGE usage_page;
  USAGE usage;
  std::uint32_t bit_offset;
  USHORT bits;
  LONG logical_min;
  LONG logical_max;
};

// The input report of one collection, as its descriptor lays it out.
struct ReportLayout {
  UCHAR report_id;  // 0: the device has no report IDs
  ULONG length;     // InputReportByteLength, ID byte included
  // In the order HidP_GetValueCaps hands them out.
  std::vector<Field> values;
  std::uint32_t buttons_bit_offset;
  USHORT button_count;  // usages 1..button_count of the button page
};

// The HID parser for devices of known layout. Preparsed data is one byte:
// the index of the layout.
class LayoutHidParser : public HidParserApi {
 public:
  // Returns the preparsed data of the new device.
  std::vector<BYTE> Add(ReportLayout layout);

  NTSTATUS HidP_GetCaps(PHIDP_PREPARSED_DATA preparsed,
                        HIDP_CAPS* caps) override;
  NTSTATUS HidP_GetValueCaps(HIDP_REPORT_TYPE report_type,
                             HIDP_VALUE_CAPS* value_caps,
                             USHORT* value_caps_length,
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

 private:
  const ReportLayout* Find(PHIDP_PREPARSED_DATA preparsed) const;

  std::vector<ReportLayout> layouts_;
};

// Raw Input with one packet at a time.
class PacketRawInput : public RawInputApi {
 public:
  void AddDevice(HANDLE device, std::vector<BYTE> preparsed);

  // The packet of `report_count` reports of `report_length` bytes each that
  // lie back to back at `reports`. The handle is valid until the next call.
  HRAWINPUT Deliver(HANDLE device, const BYTE* reports, DWORD report_length,
                    DWORD report_count);

  BOOL RegisterRawInputDevices(const RAWINPUTDEVICE* devices, UINT count,
                               UINT entry_size) override;
  UINT GetRawInputData(HRAWINPUT input, UINT command, void* data, UINT* size,
                       UINT header_size) override;
  UINT GetRawInputDeviceInfoW(HANDLE device, UINT command, void* data,
                              UINT* size) override;

 private:
  std::map<HANDLE, std::vector<BYTE>> preparsed_;
  std::vector<BYTE> packet_;
  std::uintptr_t packet_number_ = 0;
};

// The Dart side of the manual-controls channel: it opens the stream and
// counts the events, telling button events from axis events by their first
// key.
class CountingMessenger : public flutter::BinaryMessenger {
 public:
  void Send(const std::string& channel, const std::uint8_t* message,
            std::size_t message_size,
            flutter::BinaryReply reply = nullptr) const override;
  void SetMessageHandler(const std::string& channel,
                         flutter::BinaryMessageHandler handler) override;

  // Sends "listen" on the channel; true when it was answered with success.
  bool Listen();

  std::uint64_t axis_events() const { return axis_events_; }
  std::uint64_t button_events() const { return button_events_; }
  // Messages that are neither: anything else sent is a fault.
  std::uint64_t other_messages() const { return other_messages_; }

 private:
  std::map<std::string, flutter::BinaryMessageHandler> handlers_;
  mutable std::uint64_t axis_events_ = 0;
  mutable std::uint64_t button_events_ = 0;
  mutable std::uint64_t other_messages_ = 0;
};

}  // namespace ostrel::stream

#endif  // TESTS_NATIVE_SOAK_STREAM_SEAMS_H_
