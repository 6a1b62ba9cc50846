// The kinds of report that the per-report figures are taken for, each on a
// DualShock 4 layout with the Dart side listening:
//   unchanged   the same report again, byte for byte: nothing to send
//   counter_only the same controls, but the report counter and a motion
//               byte move, as a DualShock 4's do in every report: nothing
//               to send
//   one_stick   the left stick's X moves: one axis event
//   everything  all six axes, the hat (up to down) and eight buttons (1-4
//               released, 5-8 pressed, and back): 6 axis and 10 key events
// and two on the extended stream (the listener asks for it):
//   extended_everything  as everything, each button event with its number
//   extended_triggers     an Xbox One S over Bluetooth, whose triggers are
//               Simulation-page fields read by data index, both moving,
//               and buttons 13-15 against 1: 2 axis and 4 key events
// Each report is one WM_INPUT packet, as a pad sends them.
#ifndef BENCH_REPORT_SCENARIOS_H_
#define BENCH_REPORT_SCENARIOS_H_

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "bench/stream_seams.h"
#include "manual_controls/gamepad_handler.h"
#include "platform/hid_parser_api.h"
#include "tests/support/scripted_raw_input.h"

namespace ostrel::bench {

enum class ReportKind {
  kUnchanged,
  kCounterOnly,
  kOneStick,
  kEverything,
  kExtendedEverything,
  kExtendedTriggers,
};

// Every kind, today's stream's first, in the order the figures list them.
constexpr ReportKind kReportKinds[] = {
    ReportKind::kUnchanged,          ReportKind::kCounterOnly,
    ReportKind::kOneStick,           ReportKind::kEverything,
    ReportKind::kExtendedEverything, ReportKind::kExtendedTriggers,
};

// The names used on the command line and in the figures.
const char* NameOf(ReportKind kind);
// True for the kinds whose listener asks for the extended stream.
bool IsExtended(ReportKind kind);
bool KindFromName(const std::string& name, ReportKind* kind);

// Events that one report of the kind sends.
int EventsPerReport(ReportKind kind);
// The pad the kind's reports are for.
stream::ReportLayout LayoutOf(ReportKind kind);
// The name of that pad's report descriptor in the shared corpus
// (descriptors/NAME.hex): LayoutOf(kind) lays its input report out, so the
// preparsed data a HID parser makes of it fits the kind's reports.
const char* CorpusDescriptorOf(ReportKind kind);

class ReportScenario {
 public:
  // `parser` knows the pad by `preparsed` and must outlive the scenario:
  // stream::LayoutHidParser natively, hid.dll under Wine. Discovers the pad
  // and sends its baseline, so that every later report is decoded as it
  // would be in steady play.
  ReportScenario(ReportKind kind, HidParserApi& parser,
                 std::vector<BYTE> preparsed);

  // Hands the handler the next report; false when it dropped the packet.
  bool SendNext();

  // What HandleRawInput does before it decodes, and nothing more: the next
  // report's packet fetched the way the handler fetches it, into a buffer
  // kept from packet to packet. Returns the packet's size.
  UINT FetchNext();

  const stream::CountingMessenger& messenger() const { return messenger_; }
  // The pad as the handler discovered it; null if discovery failed.
  const GamepadDevice* device() const { return device_; }
  const std::vector<BYTE>& report(std::size_t index) const {
    return reports_[index % reports_.size()];
  }

 private:
  test::ScriptedRawInput raw_input_;
  stream::CountingMessenger messenger_;
  GamepadHandler handler_;
  // The reports take turns; `unchanged` has the same one twice.
  std::array<std::vector<BYTE>, 2> reports_;
  std::size_t next_ = 0;
  const GamepadDevice* device_ = nullptr;
  std::vector<BYTE> fetch_buffer_;
};

// The HID parser calls that the decoders make for the same reports, and
// nothing else: one HidP_GetUsageValue per axis, one HidP_GetData for the
// extended axes and one HidP_GetUsages.
// What the handler costs beyond them is its own.
class BareHidPCalls {
 public:
  // `scenario` must have discovered its pad.
  BareHidPCalls(const ReportScenario& scenario, HidParserApi& parser);

  // The calls for the next report; the sum of what they read, so that they
  // cannot be left out.
  ULONG CallForNext();

 private:
  const ReportScenario& scenario_;
  HidParserApi& parser_;
  std::vector<USAGE> usages_;    // the axes' usages, in the handler's order
  std::vector<USAGE> list_;      // room for the button usages
  std::vector<HIDP_DATA> data_;  // room for the data items, if any
  std::size_t next_ = 0;
};

}  // namespace ostrel::bench

#endif  // BENCH_REPORT_SCENARIOS_H_
