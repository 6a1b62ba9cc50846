// Decoding a controller's input reports: the HID parser reads a report's
// values once, and the events follow from those values, the controller's
// layout and what it sent before. Everything past the read is a plain
// function of its arguments, so that it can be checked on canned values.
#ifndef MANUAL_CONTROLS_REPORT_DECODER_H_
#define MANUAL_CONTROLS_REPORT_DECODER_H_

#include <cstdint>
#include <vector>

#include "manual_controls/controller_layout.h"
#include "platform/hid_parser_api.h"
#include "platform/windows_types.h"

// Where decoding sends what it finds, in the order it finds it.
class InputEvents {
 public:
  virtual void SendAxisEvent(int32_t device_id, int32_t axis_id,
                             double value) = 0;
  virtual void SendButtonEvent(int32_t device_id, int32_t key_code,
                               bool pressed) = 0;

 protected:
  ~InputEvents() = default;
};

// An axis moves, for the Dart side, when its normalised value changes by
// more than this.
inline constexpr double kAxisChangeThreshold = 0.005;

// An axis's raw value on the scale the Dart side gets: -1..1 around the
// midpoint when `centred`, 0..1 from the minimum otherwise, clamped; 0.0 for
// an axis whose range is a single value.
double NormalizeAxisValue(int32_t value, const AxisDescriptor& axis,
                          bool centred);

// The raw value first seen or last reported for one axis usage.
struct LastRawValue {
  bool seen = false;
  int32_t raw = 0;
};

// What decoding keeps of one controller from report to report. Sized for
// its layout once, so that steady input allocates nothing.
struct DecodingState {
  DecodingState() = default;
  explicit DecodingState(const ControllerLayout& layout);

  // Per value slot of the layout.
  std::vector<LastRawValue> last_raw_values;
  // Per axis descriptor: read around the midpoint. Starts as the layout's
  // centring says; a first sample near the midpoint sets it where the
  // layout lets the first sample decide. Never cleared.
  std::vector<uint8_t> centred;
  // Button usages held in the last decoded report, in ascending order.
  std::vector<USAGE> pressed;
  int32_t last_hat_direction = kHatDirectionNone;
  // False until the first report has been decoded; that report only records
  // the baseline.
  bool initialized = false;
};

// What one report carried, as the HID parser read it. Kept from report to
// report by its owner, so that reading allocates nothing.
struct ReportValues {
  // Per axis descriptor: whether the report carries the usage, and its
  // field's bits.
  std::vector<uint8_t> present;
  std::vector<ULONG> raw;
  // False when the report carries no buttons (another report ID, such as a
  // battery report): then nothing is known of them, not "nothing held".
  bool buttons_read = false;
  // The button usages held, ascending, each once.
  std::vector<USAGE> buttons;
};

// Reads the values of `layout`'s axes and the held buttons out of one report.
void ReadReportValues(HidParserApi& hid_parser, PHIDP_PREPARSED_DATA preparsed,
                      const ControllerLayout& layout, BYTE* report,
                      ULONG report_length, ReportValues& values);

// Axis changes and the D-pad key transitions of the hat; true when the state
// changed. Sends nothing before the state's first report.
bool DecodeAxes(const ReportValues& values, const ControllerLayout& layout,
                int32_t device_id, DecodingState& state, InputEvents& events);
// Presses, then releases; true when the state changed.
bool DecodeButtons(const ReportValues& values, const ControllerLayout& layout,
                   int32_t device_id, DecodingState& state,
                   InputEvents& events);
// One report: axes, buttons, then the baseline is set; true when the state
// changed.
bool DecodeReport(const ReportValues& values, const ControllerLayout& layout,
                  int32_t device_id, DecodingState& state, InputEvents& events);

// The controller went away: whatever the Dart side last heard as held or
// away from rest is sent as released and at rest. D-pad keys first, then
// buttons by usage, then the axes once per usage in discovery order.
void SendReleases(const ControllerLayout& layout, const DecodingState& state,
                  int32_t device_id, InputEvents& events);

#endif  // MANUAL_CONTROLS_REPORT_DECODER_H_
