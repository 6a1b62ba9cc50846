// Decoding a controller's input reports: the events follow from a report's
// values, the controller's layout and what it sent before. The values come
// through an interface (the HID parser in the handler), so that decoding
// can be checked on canned values.
#ifndef MANUAL_CONTROLS_REPORT_DECODER_H_
#define MANUAL_CONTROLS_REPORT_DECODER_H_

#include <cstddef>
#include <cstdint>
#include <vector>

#include "manual_controls/controller_layout.h"
#include "manual_controls/hid_usages.h"
#include "manual_controls/merged_triggers.h"
#include "platform/hid_parser_api.h"
#include "platform/windows_types.h"

// Where decoding sends what it finds, in the order it finds it.
class InputEvents {
 public:
  virtual void SendAxisEvent(int32_t device_id, int32_t axis_id,
                             double value) = 0;
  virtual void SendButtonEvent(int32_t device_id, int32_t key_code,
                               bool pressed) = 0;
  // The merged trigger axis (AxisDescriptor::merged_triggers), which only
  // today's stream carries as it is.
  virtual void SendMergedAxisEvent(int32_t device_id, int32_t axis_id,
                                   double value) {
    SendAxisEvent(device_id, axis_id, value);
  }
  // An axis that only the extended stream carries; today's stream has none.
  virtual void SendExtendedAxisEvent(int32_t /*device_id*/, int32_t /*axis_id*/,
                                     double /*value*/) {}
  // A button of a button field went down or up, named as ButtonNumber names
  // it. Today's stream tells only of the buttons that have a key code.
  virtual void SendButtonUsageEvent(int32_t device_id, int32_t button,
                                    bool pressed);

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
  // Per extended axis of the layout.
  std::vector<LastRawValue> extended_values;
  // Per axis descriptor: read around the midpoint. Starts as the layout's
  // centring says; a first sample near the midpoint sets it where the
  // layout lets the first sample decide. Never cleared.
  std::vector<uint8_t> centred;
  // Button usages held in the last decoded report, in ascending order.
  std::vector<USAGE> pressed;
  // Bit i: the layout's consumer button i is held.
  uint32_t consumer_held = 0;
  int32_t last_hat_direction = kHatDirectionNone;
  // The merged trigger axis's raw value in the last report that carried it,
  // and the triggers as last reported on their own axes.
  LastRawValue merged_axis;
  TriggerPair triggers;
  // False until the first report has been decoded; that report only records
  // the baseline.
  bool initialized = false;
};

// What one report carries, read as decoding asks for it: from the HID
// parser in the handler, canned in tests.
class ReportValues {
 public:
  // The bits of `axis`'s field; false when the report does not carry its
  // usage (another report ID).
  virtual bool AxisValue(const AxisDescriptor& axis, ULONG* raw) = 0;
  // The button usages held, ascending and each once, into `held`; false
  // when the report carries no buttons (another report ID, such as a
  // battery report): then nothing is known of them, not "nothing held".
  virtual bool HeldButtons(ULONG list_length, std::vector<USAGE>& held) = 0;
  // The same for the consumer page; a report without consumer buttons
  // tells nothing of them.
  virtual bool HeldConsumerButtons(ULONG /*list_length*/,
                                   std::vector<USAGE>& /*held*/) {
    return false;
  }
  // Byte 0 of the report: its report ID, 0 on a device without IDs.
  virtual UCHAR ReportId() { return 0; }

 protected:
  ~ReportValues() = default;
};

// One report's values as the HID parser reads them.
class ParsedReport final : public ReportValues {
 public:
  // `data_list` is room for the report's data items, kept by the caller so
  // that reading allocates nothing: as many as the layout's data list
  // length.
  ParsedReport(HidParserApi& hid_parser, PHIDP_PREPARSED_DATA preparsed,
               BYTE* report, ULONG report_length,
               std::vector<HIDP_DATA>& data_list)
      : hid_parser_(hid_parser),
        preparsed_(preparsed),
        report_(reinterpret_cast<PCHAR>(report)),
        report_length_(report_length),
        data_list_(data_list) {}

  // Here, so that the decoders' calls go straight to the parser.
  bool AxisValue(const AxisDescriptor& axis, ULONG* raw) override {
    if (axis.extended) return DataValue(axis.data_index, raw);
    *raw = 0;
    return hid_parser_.HidP_GetUsageValue(
               HidP_Input, axis.usage_page, 0, axis.usage, raw, preparsed_,
               report_, report_length_) == HIDP_STATUS_SUCCESS;
  }
  bool HeldButtons(ULONG list_length, std::vector<USAGE>& held) override {
    return HeldUsages(kButtonPage, list_length, held);
  }
  bool HeldConsumerButtons(ULONG list_length,
                           std::vector<USAGE>& held) override {
    return HeldUsages(kConsumerPage, list_length, held);
  }
  UCHAR ReportId() override { return static_cast<UCHAR>(report_[0]); }

 private:
  // The usages of `usage_page` held, ascending and each once.
  bool HeldUsages(USAGE usage_page, ULONG list_length,
                  std::vector<USAGE>& held);
  // The value of the field with this data index. The report's data items
  // are read once, at the first extended axis that asks.
  bool DataValue(USHORT data_index, ULONG* raw);

  HidParserApi& hid_parser_;
  const PHIDP_PREPARSED_DATA preparsed_;
  const PCHAR report_;
  const ULONG report_length_;
  std::vector<HIDP_DATA>& data_list_;
  bool data_read_ = false;
  // Items of data_list_ read from this report; 0 also when the report
  // carries none (another report ID).
  std::size_t data_count_ = 0;
};

// The decoders take the values as any ReportValues, or as a ParsedReport,
// whose calls then go straight to the parser.
//
// Axis changes and the D-pad key transitions of the hat; true when the state
// changed. Sends nothing before the state's first report.
template <typename Values>
bool DecodeAxes(Values& values, const ControllerLayout& layout,
                int32_t device_id, DecodingState& state, InputEvents& events);
// Presses, then releases; true when the state changed. `held` is room for
// the report's button list, kept by the caller so that reading allocates
// nothing.
template <typename Values>
bool DecodeButtons(Values& values, const ControllerLayout& layout,
                   int32_t device_id, DecodingState& state, InputEvents& events,
                   std::vector<USAGE>& held);
// One report: axes, buttons, then the baseline is set; true when the state
// changed.
template <typename Values>
bool DecodeReport(Values& values, const ControllerLayout& layout,
                  int32_t device_id, DecodingState& state, InputEvents& events,
                  std::vector<USAGE>& held);

extern template bool DecodeAxes(ReportValues&, const ControllerLayout&, int32_t,
                                DecodingState&, InputEvents&);
extern template bool DecodeButtons(ReportValues&, const ControllerLayout&,
                                   int32_t, DecodingState&, InputEvents&,
                                   std::vector<USAGE>&);
extern template bool DecodeReport(ReportValues&, const ControllerLayout&,
                                  int32_t, DecodingState&, InputEvents&,
                                  std::vector<USAGE>&);
extern template bool DecodeAxes(ParsedReport&, const ControllerLayout&, int32_t,
                                DecodingState&, InputEvents&);
extern template bool DecodeButtons(ParsedReport&, const ControllerLayout&,
                                   int32_t, DecodingState&, InputEvents&,
                                   std::vector<USAGE>&);
extern template bool DecodeReport(ParsedReport&, const ControllerLayout&,
                                  int32_t, DecodingState&, InputEvents&,
                                  std::vector<USAGE>&);

// The triggers of the layout's merged axis as its last value splits them;
// both released before any report carried it.
TriggerPair SplitTriggers(const ControllerLayout& layout,
                          const DecodingState& state);

// Sends each trigger that moved by more than the axis threshold since it
// was last reported, as an extended axis, and records it. With `send`
// false (the device's first report) it only records.
void ReportTriggers(const TriggerPair& now, int32_t device_id, bool send,
                    DecodingState& state, InputEvents& events);

// The controller went away: whatever the Dart side last heard as held or
// away from rest is sent as released and at rest. D-pad keys first, then
// buttons by usage, then the axes once per usage in discovery order.
void SendReleases(const ControllerLayout& layout, const DecodingState& state,
                  int32_t device_id, InputEvents& events);

// What a new listener needs to start from: every D-pad key and button held
// as "down" and every axis away from rest at its last reported value, in
// the order of SendReleases. Nothing before the device's first report.
void SendHeldState(const ControllerLayout& layout, const DecodingState& state,
                   int32_t device_id, InputEvents& events);

#endif  // MANUAL_CONTROLS_REPORT_DECODER_H_
