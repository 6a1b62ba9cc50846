// The three kinds of report that the per-report figures are taken for, each
// on a DualShock 4 layout with the Dart side listening:
//   unchanged   the same report again: nothing to send
//   one_stick   the left stick's X moves: one axis event
//   everything  all six axes, the hat (up to down) and eight buttons (1-4
//               released, 5-8 pressed, and back): 6 axis and 10 key events
// Each report is one WM_INPUT packet, as a pad sends them.
#ifndef BENCH_REPORT_SCENARIOS_H_
#define BENCH_REPORT_SCENARIOS_H_

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "manual_controls/gamepad_handler.h"
#include "tests/native/soak/stream_seams.h"

namespace ostrel::bench {

enum class ReportKind { kUnchanged, kOneStick, kEverything };

// The names used on the command line and in the figures.
const char* NameOf(ReportKind kind);
bool KindFromName(const std::string& name, ReportKind* kind);

// Events that one report of the kind sends.
int EventsPerReport(ReportKind kind);

class ReportScenario {
 public:
  // Discovers the pad and sends its baseline, so that every later report
  // is decoded as it would be in steady play.
  explicit ReportScenario(ReportKind kind);

  // Hands the handler the next report; false when it dropped the packet.
  bool SendNext();

  const stream::CountingMessenger& messenger() const { return messenger_; }

 private:
  stream::LayoutHidParser parser_;
  stream::PacketRawInput raw_input_;
  stream::CountingMessenger messenger_;
  GamepadHandler handler_;
  // The reports take turns; `unchanged` has the same one twice.
  std::array<std::vector<BYTE>, 2> reports_;
  std::size_t next_ = 0;
};

}  // namespace ostrel::bench

#endif  // BENCH_REPORT_SCENARIOS_H_
