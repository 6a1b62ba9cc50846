// Seams for long streams of reports: a HID parser that reads fields out of
// the report bytes the way hid.dll does (the shared scripted parser, played
// from report layouts), and a messenger that plays a listening Dart side and
// only counts what it is sent. With the shared scripted raw input, which
// hands over one packet at a time from a buffer it reuses, none of them
// allocates once it has seen the largest packet, so that what a benchmark or
// the soak counts is the handler's own doing.
#ifndef BENCH_STREAM_SEAMS_H_
#define BENCH_STREAM_SEAMS_H_

#include <flutter/binary_messenger.h>

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "tests/support/scripted_hid_parser.h"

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

// The HID parser for devices of known layout, unchecked: a stream of a
// million reports should cost what the parser's own work costs.
class LayoutHidParser : public test::ScriptedHidParser {
 public:
  LayoutHidParser() : ScriptedHidParser(/*checked=*/false) {}

  // Returns the preparsed data of the new device.
  std::vector<BYTE> Add(const ReportLayout& layout);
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

  // Sends "listen" on the channel, asking for the extended stream when
  // `extended`; true when it was answered with success.
  bool Listen(bool extended = false);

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

#endif  // BENCH_STREAM_SEAMS_H_
