#include "bench/report_scenarios.h"

#include "tests/native/soak/pad_motion.h"

namespace ostrel::bench {
namespace {

const HANDLE kPad = reinterpret_cast<HANDLE>(0x100);

struct Kind {
  ReportKind kind;
  const char* name;
  int events;
};
constexpr Kind kKinds[] = {
    {ReportKind::kUnchanged, "unchanged", 0},
    {ReportKind::kOneStick, "one_stick", 1},
    {ReportKind::kEverything, "everything", 16},
};

const Kind& Find(ReportKind kind) {
  for (const Kind& entry : kKinds) {
    if (entry.kind == kind) return entry;
  }
  return kKinds[0];
}

// The DualShock 4 layout's fields: Rz, Z, Y, X, hat, counter, Ry, Rx.
stream::PadState Pad(double sticks, double triggers, double x, int hat,
                     std::uint32_t buttons) {
  stream::PadState state;
  state.values = {sticks, sticks, sticks, x, 0.0, 0.0, triggers, triggers};
  state.hat = hat;
  state.buttons = buttons;
  return state;
}

std::array<stream::PadState, 2> States(ReportKind kind) {
  switch (kind) {
    case ReportKind::kUnchanged:
      return {Pad(0.0, 0.0, 0.0, -1, 0), Pad(0.0, 0.0, 0.0, -1, 0)};
    case ReportKind::kOneStick:
      return {Pad(0.0, 0.0, 0.3, -1, 0), Pad(0.0, 0.0, -0.3, -1, 0)};
    case ReportKind::kEverything:
      break;
  }
  return {Pad(0.5, 0.2, 0.5, 0, 0x0F), Pad(-0.5, 0.9, -0.5, 4, 0xF0)};
}

}  // namespace

const char* NameOf(ReportKind kind) { return Find(kind).name; }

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

ReportScenario::ReportScenario(ReportKind kind)
    : handler_(raw_input_, parser_) {
  const stream::ReportLayout layout = stream::Ds4UsbLayout();
  raw_input_.AddDevice(kPad, parser_.Add(layout));
  const auto states = States(kind);
  for (std::size_t i = 0; i < reports_.size(); ++i) {
    reports_[i].assign(layout.length, 0);
    stream::WriteReport(layout, states[i], reports_[i].data());
  }
  handler_.Initialize(&messenger_, nullptr);
  messenger_.Listen();
  // The baseline, then a round of each report so that everything the
  // handler keeps per device is in place.
  next_ = 1;
  for (int i = 0; i < 3; ++i) SendNext();
}

bool ReportScenario::SendNext() {
  const std::vector<BYTE>& report = reports_[next_];
  next_ ^= 1;
  return handler_.HandleRawInput(raw_input_.Deliver(
      kPad, report.data(), static_cast<DWORD>(report.size()), 1));
}

}  // namespace ostrel::bench
