/*
 * Builds the benchmark's report scenarios: a table gives each ReportKind its command-line name and
 * the events one report of it should send, and States gives the two pad states whose reports a
 * scenario alternates between. ReportScenario writes both reports from the kind's layout, gives
 * the preparsed data to the scripted raw input under one fixed handle, initializes the handler
 * with a counting messenger that then listens, and sends three warm-up reports before it looks up
 * the discovered device. SendNext and FetchNext take turns between the two reports through next_.
 * BareHidPCalls reads the discovered device's layout once, then repeats only the parser calls on
 * the same reports.
 */
#include "bench/report_scenarios.h"

#include <utility>

#include "bench/pad_motion.h"

namespace ostrel::bench {
namespace {

// The one handle each scenario registers its pad under and delivers every packet from;
// LookupDevice finds the discovered device by the same value.
const HANDLE kPad = reinterpret_cast<HANDLE>(0x100);

// events is what EventsPerReport returns, and the instructions benchmark checks it against the
// axis and button events counted per report, e.g. 16 for everything.
struct Kind {
  ReportKind kind;
  const char* name;
  int events;
};
constexpr Kind kKinds[] = {
    {ReportKind::kUnchanged, "unchanged", 0},
    {ReportKind::kCounterOnly, "counter_only", 0},
    {ReportKind::kOneStick, "one_stick", 1},
    {ReportKind::kEverything, "everything", 16},
    {ReportKind::kExtendedEverything, "extended_everything", 16},
    {ReportKind::kExtendedTriggers, "extended_triggers", 6},
};

// Linear search; a kind missing from the table falls back to the first entry, so NameOf gives
// "unchanged" and EventsPerReport gives 0 for it.
const Kind& Find(ReportKind kind) {
  for (const Kind& entry : kKinds) {
    if (entry.kind == kind) return entry;
  }
  return kKinds[0];
}

// The two states whose reports alternate: identical for unchanged and counter_only, so the
// controls never change, and for one_stick differing only in the third argument, 0.3 against -0.3.
std::array<stream::PadState, 2> States(ReportKind kind) {
  switch (kind) {
    case ReportKind::kUnchanged:
    case ReportKind::kCounterOnly:
      return {stream::Ds4UsbState(0.0, 0.0, 0.0, -1, 0),
              stream::Ds4UsbState(0.0, 0.0, 0.0, -1, 0)};
    case ReportKind::kOneStick:
      return {stream::Ds4UsbState(0.0, 0.0, 0.3, -1, 0),
              stream::Ds4UsbState(0.0, 0.0, -0.3, -1, 0)};
    case ReportKind::kExtendedTriggers:
      // Y, X, Rz, Z, brake, accelerator, hat; buttons 13-15 against 1.
      return {
          stream::PadState{{0.0, 0.0, 0.0, 0.0, 0.2, 0.8, 0.0}, -1, 0x7000},
          stream::PadState{{0.0, 0.0, 0.0, 0.0, 0.8, 0.2, 0.0}, -1, 0x0001}};
    case ReportKind::kEverything:
    case ReportKind::kExtendedEverything:
      // Both everything kinds fall out of the switch to the shared return below, so
      // extended_everything sends the same controls as everything.
      break;
  }
  return {stream::Ds4UsbState(0.5, 0.2, 0.5, 0, 0x0F),
          stream::Ds4UsbState(-0.5, 0.9, -0.5, 4, 0xF0)};
}

}  // namespace

const char* NameOf(ReportKind kind) { return Find(kind).name; }

bool IsExtended(ReportKind kind) {
  return kind == ReportKind::kExtendedEverything ||
         kind == ReportKind::kExtendedTriggers;
}

// Exact, case-sensitive match against the table's names; *kind is left untouched when nothing
// matches, which is why main checks the result before using kind.
bool KindFromName(const std::string& name, ReportKind* kind) {
  for (const Kind& entry : kKinds) {
    if (name == entry.name) {
      *kind = entry.kind;
      return true;
    }
  }
  return false;
}

int EventsPerReport(ReportKind kind) { return Find(kind).events; }

// Only extended_triggers uses the Xbox One S Bluetooth layout, and extended_everything stays on
// the DualShock 4 USB one; CorpusDescriptorOf must choose the same way so that the preparsed data
// fits the reports.
stream::ReportLayout LayoutOf(ReportKind kind) {
  return kind == ReportKind::kExtendedTriggers
             ? stream::XboxOneSBluetoothLayout()
             : stream::Ds4UsbLayout();
}

const char* CorpusDescriptorOf(ReportKind kind) {
  return kind == ReportKind::kExtendedTriggers ? "xbox_one_s_bt" : "ds4_usb";
}

// handler_ is declared after raw_input_ and messenger_, so raw_input_ already exists when handler_
// is built with it.
ReportScenario::ReportScenario(ReportKind kind, HidParserApi& parser,
                               std::vector<BYTE> preparsed)
    : handler_(raw_input_, parser) {
  const stream::ReportLayout layout = LayoutOf(kind);
  raw_input_.devices[kPad].preparsed = std::move(preparsed);
  const auto states = States(kind);
  for (std::size_t i = 0; i < reports_.size(); ++i) {
    // Zero-filled to the layout's full length first, so any byte that WriteReport leaves alone is
    // zero in both reports.
    reports_[i].assign(layout.length, 0);
    stream::WriteReport(layout, states[i], reports_[i].data());
    if (kind == ReportKind::kCounterOnly) {
      // The report counter (the top six bits of byte 7) and the first byte
      // of the timestamp (byte 10); the handler reads neither.
      reports_[i][7] =
          static_cast<BYTE>((reports_[i][7] & 0x03) | (i + 1) << 2);
      // With i of 0 and 1 the counter becomes 1 and 2 (0x04 and 0x08 once shifted) and the
      // timestamp byte 0x40 and 0x80, so the two reports differ in these two bytes alone.
      reports_[i][10] = static_cast<BYTE>(0x40 * (i + 1));
    }
  }
  handler_.Initialize(&messenger_, nullptr);
  messenger_.Listen(IsExtended(kind));
  // The baseline, then a round of each report so that everything the
  // handler keeps per device is in place.
  next_ = 1;
  // Starting from next_ = 1, the three sends are reports 1, 0 and 1, leaving next_ at 0, so the
  // first timed report differs from the one sent just before it.
  for (int i = 0; i < 3; ++i) SendNext();
  // Looked up only after the warm-up, once discovery has had its packets; stays null if discovery
  // failed.
  device_ = handler_.LookupDevice(kPad);
}

bool ReportScenario::SendNext() {
  const std::vector<BYTE>& report = reports_[next_];
  next_ ^= 1;
  return handler_.HandleRawInput(raw_input_.Deliver(
      kPad, report.data(), static_cast<DWORD>(report.size()), 1));
}

// A null buffer first asks for the size, then the reused buffer is resized and filled; resize
// allocates only when a packet is larger than any before.
UINT ReportScenario::FetchNext() {
  const std::vector<BYTE>& report = reports_[next_];
  next_ ^= 1;
  const HRAWINPUT input = raw_input_.Deliver(
      kPad, report.data(), static_cast<DWORD>(report.size()), 1);
  UINT size = 0;
  raw_input_.GetRawInputData(input, RID_INPUT, nullptr, &size,
                             sizeof(RAWINPUTHEADER));
  fetch_buffer_.resize(size);
  return raw_input_.GetRawInputData(input, RID_INPUT, fetch_buffer_.data(),
                                    &size, sizeof(RAWINPUTHEADER));
}

// Copies the usages and sizes both result buffers once, from the layout the handler derived at
// discovery, so CallForNext allocates nothing.
BareHidPCalls::BareHidPCalls(const ReportScenario& scenario,
                             HidParserApi& parser)
    : scenario_(scenario), parser_(parser) {
  for (const AxisDescriptor& axis : scenario.device()->layout.axes) {
    usages_.push_back(axis.usage);
  }
  list_.resize(scenario.device()->layout.button_list_length);
  data_.resize(scenario.device()->layout.data_list_length);
}

// next_ counts up on its own, apart from the scenario's next_, and report() takes it modulo 2, so
// the calls alternate between the two reports starting from report 0.
ULONG BareHidPCalls::CallForNext() {
  const std::vector<BYTE>& report = scenario_.report(next_++);
  auto* bytes = reinterpret_cast<PCHAR>(const_cast<BYTE*>(report.data()));
  const auto length = static_cast<ULONG>(report.size());
  const auto preparsed = reinterpret_cast<PHIDP_PREPARSED_DATA>(
      const_cast<BYTE*>(scenario_.device()->preparsed_data.data()));
  ULONG sum = 0;
  for (USAGE usage : usages_) {
    ULONG value = 0;
    // Usage page 0x01 is HID Generic Desktop and 0x09 below is Button; each value read is added to
    // the sum so the calls have a result that is used.
    parser_.HidP_GetUsageValue(HidP_Input, 0x01, 0, usage, &value, preparsed,
                               bytes, length);
    sum += value;
  }
  if (!data_.empty()) {
    ULONG count = static_cast<ULONG>(data_.size());
    // count goes in as the buffer's capacity and comes back as the number of items filled; only
    // that count is summed.
    parser_.HidP_GetData(HidP_Input, data_.data(), &count, preparsed, bytes,
                         length);
    sum += count;
  }
  if (!list_.empty()) {
    ULONG count = static_cast<ULONG>(list_.size());
    parser_.HidP_GetUsages(HidP_Input, 0x09, 0, list_.data(), &count, preparsed,
                           bytes, length);
    sum += count;
  }
  return sum;
}

}  // namespace ostrel::bench
