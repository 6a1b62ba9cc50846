#include "manual_controls/report_decoder.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace {

// A first sample this close to the midpoint (as a share of the half range)
// marks an axis that rests in the middle, such as a right stick on Z/Rz.
constexpr double kCentreShare = 0.3;

// The field's bits as a signed number when the range is signed. Unsigned
// ranges keep the bits as they are: Microsoft pads declare their hat as 1..8
// in 4 bits with 0 as the null state, and reading 8 (up and left) as a 4-bit
// two's-complement number would turn it into -8, the hat at rest.
int32_t FieldValue(ULONG raw, const AxisDescriptor& axis) {
  const USHORT bits = axis.bit_size;
  if (axis.logical_min >= 0 || bits < 1 || bits > 31) {
    return static_cast<int32_t>(raw);
  }
  const uint32_t mask = (uint32_t{1} << bits) - 1;
  uint32_t value = static_cast<uint32_t>(raw) & mask;
  if ((value & (uint32_t{1} << (bits - 1))) != 0) value |= ~mask;
  return static_cast<int32_t>(value);
}

int32_t HatDirection(int32_t value, const AxisDescriptor& hat) {
  if (value < hat.logical_min || value > hat.logical_max) {
    return kHatDirectionNone;
  }
  const int64_t offset = int64_t{value} - hat.logical_min;
  return offset < kHatDirections ? static_cast<int32_t>(offset)
                                 : kHatDirectionNone;
}

bool RestsInTheMiddle(int32_t first_value, const AxisDescriptor& axis) {
  const double half =
      static_cast<double>(int64_t{axis.logical_max} - axis.logical_min) * 0.5;
  const double mid = (static_cast<double>(axis.logical_max) +
                      static_cast<double>(axis.logical_min)) *
                     0.5;
  return half > 0 && half * kCentreShare >
                         std::fabs(static_cast<double>(first_value) - mid);
}

void SendHatChange(int32_t device_id, int32_t from_direction,
                   int32_t to_direction, InputEvents& events) {
  const uint8_t* from = HatKeys(from_direction);
  const uint8_t* to = HatKeys(to_direction);
  for (std::size_t column = 0; column < 4; ++column) {
    if (from[column] != to[column]) {
      events.SendButtonEvent(device_id, kDpadKeyCodes[column], to[column] != 0);
    }
  }
}

void SendAxis(int32_t device_id, const AxisDescriptor& axis, double value,
              InputEvents& events) {
  if (axis.merged_triggers) {
    events.SendMergedAxisEvent(device_id, axis.axis_id, value);
  } else if (axis.extended) {
    events.SendExtendedAxisEvent(device_id, axis.axis_id, value);
  } else {
    events.SendAxisEvent(device_id, axis.axis_id, value);
  }
}

// Calls `away(axis, value)` for every axis usage whose last reported value
// is away from rest, in discovery order. Descriptors of one usage share its
// stored value, and the first of them reads it; a usage the device never
// reported was never heard of.
template <typename Away>
void ForEachAxisAwayFromRest(const ControllerLayout& layout,
                             const DecodingState& state, Away away) {
  for (std::size_t i = 0; i < layout.axes.size(); ++i) {
    const AxisDescriptor& axis = layout.axes[i];
    if (!axis.first_of_usage) continue;
    const LastRawValue& stored = state.last_raw_values[axis.value_slot];
    if (!stored.seen) continue;
    const double value =
        NormalizeAxisValue(stored.raw, axis, state.centred[i] != 0);
    if (std::fabs(value) > kAxisChangeThreshold) away(axis, value);
  }
  for (const AxisDescriptor& axis : layout.extended_axes) {
    const LastRawValue& stored = state.extended_values[axis.value_slot];
    if (!stored.seen) continue;
    const double value = NormalizeAxisValue(
        stored.raw, axis, axis.centring == Centring::kMidpoint);
    if (std::fabs(value) > kAxisChangeThreshold) away(axis, value);
  }
}

// Calls `away(axis_id, value)` for each trigger of a merged axis that was
// last reported pressed.
template <typename Away>
void ForEachTriggerAwayFromRest(const ControllerLayout& layout,
                                const DecodingState& state, Away away) {
  if (layout.merged_trigger_axis < 0) return;
  if (state.triggers.left > kAxisChangeThreshold) {
    away(kLeftTriggerAxis, state.triggers.left);
  }
  if (state.triggers.right > kAxisChangeThreshold) {
    away(kRightTriggerAxis, state.triggers.right);
  }
}

// The consumer buttons whose bits `buttons` has, as pressed or released.
void SendConsumerButtons(const ControllerLayout& layout, uint32_t buttons,
                         int32_t device_id, bool pressed, InputEvents& events) {
  for (std::size_t i = 0; i < layout.consumer_buttons.size(); ++i) {
    if ((buttons >> i & 1u) != 0) {
      events.SendButtonUsageEvent(
          device_id,
          ButtonNumber(kConsumerPage, layout.consumer_buttons[i].usage),
          pressed);
    }
  }
}

}  // namespace

void InputEvents::SendButtonUsageEvent(int32_t device_id, int32_t button,
                                       bool pressed) {
  const int32_t key_code = MapButtonNumber(button);
  if (key_code >= 0) SendButtonEvent(device_id, key_code, pressed);
}

DecodingState::DecodingState(const ControllerLayout& layout)
    : last_raw_values(layout.value_slots),
      extended_values(layout.extended_axes.size()) {
  centred.reserve(layout.axes.size());
  for (const AxisDescriptor& axis : layout.axes) {
    centred.push_back(axis.centring == Centring::kMidpoint);
  }
  // Decoding may add one empty usage (0) past the list.
  pressed.reserve(layout.button_list_length + std::size_t{1});
}

// Widths and offsets in 64 bits: a 32-bit field can declare a range wider
// than a signed 32-bit number holds.
double NormalizeAxisValue(int32_t value, const AxisDescriptor& axis,
                          bool centred) {
  const int32_t min = axis.logical_min;
  const int32_t max = axis.logical_max;
  if (max == min) return 0.0;
  const int64_t width = int64_t{max} - min;
  if (centred) {
    const double mid =
        (static_cast<double>(max) + static_cast<double>(min)) * 0.5;
    const double half = static_cast<double>(width) * 0.5;
    return std::clamp((static_cast<double>(value) - mid) / half, -1.0, 1.0);
  }
  return std::clamp(
      static_cast<double>(int64_t{value} - min) / static_cast<double>(width),
      0.0, 1.0);
}

bool ParsedReport::DataValue(USHORT data_index, ULONG* raw) {
  if (!data_read_ && !data_list_.empty()) {
    data_read_ = true;
    ULONG count = static_cast<ULONG>(data_list_.size());
    if (hid_parser_.HidP_GetData(HidP_Input, data_list_.data(), &count,
                                 preparsed_, report_,
                                 report_length_) == HIDP_STATUS_SUCCESS) {
      data_count_ = std::min<std::size_t>(count, data_list_.size());
    }
  }
  for (std::size_t i = 0; i < data_count_; ++i) {
    if (data_list_[i].DataIndex == data_index) {
      *raw = data_list_[i].RawValue;
      return true;
    }
  }
  return false;
}

bool ParsedReport::HeldUsages(USAGE usage_page, ULONG list_length,
                              std::vector<USAGE>& held) {
  held.assign(list_length, 0);
  ULONG count = list_length;
  if (hid_parser_.HidP_GetUsages(HidP_Input, usage_page, 0, held.data(), &count,
                                 preparsed_, report_,
                                 report_length_) != HIDP_STATUS_SUCCESS) {
    return false;
  }
  // Entries the parser claims beyond the list are empty ones: usage 0.
  if (count > list_length) {
    held.push_back(0);
  } else {
    held.resize(count);
  }
  std::sort(held.begin(), held.end());
  held.erase(std::unique(held.begin(), held.end()), held.end());
  return true;
}

namespace {

// One axis's value against what was last reported of it; true when the
// state changed. `centred` is the axis's flag, which a first sample may set.
inline bool DecodeAxisValue(int32_t value, const AxisDescriptor& axis,
                            int32_t device_id, bool initialized,
                            LastRawValue& stored, uint8_t& centred,
                            InputEvents& events) {
  if (!stored.seen) {
    stored = {true, value};
    if (axis.centring == Centring::kFirstSampleDecides && centred == 0 &&
        RestsInTheMiddle(value, axis)) {
      centred = 1;
    }
    if (initialized) {
      SendAxis(device_id, axis, NormalizeAxisValue(value, axis, centred != 0),
               events);
    }
    return true;
  }
  // The same raw value normalises to the same number: nothing moved. Most
  // reports of a pad at rest end here.
  if (value == stored.raw) return false;
  // Measured against the last reported value, not the last sample, so that
  // a slow drift is reported once it has added up.
  const double normalized = NormalizeAxisValue(value, axis, centred != 0);
  if (std::fabs(normalized -
                NormalizeAxisValue(stored.raw, axis, centred != 0)) <=
      kAxisChangeThreshold) {
    return false;
  }
  stored.raw = value;
  if (initialized) SendAxis(device_id, axis, normalized, events);
  return true;
}

}  // namespace

template <typename Values>
bool DecodeAxes(Values& values, const ControllerLayout& layout,
                int32_t device_id, DecodingState& state, InputEvents& events) {
  bool changed = false;
  for (std::size_t i = 0; i < layout.axes.size(); ++i) {
    const AxisDescriptor& axis = layout.axes[i];
    ULONG raw = 0;
    // A report that does not carry the usage leaves the axis as it is until
    // a report that carries it.
    if (!values.AxisValue(axis, &raw)) continue;
    const int32_t value = FieldValue(raw, axis);

    if (axis.is_hat) {
      // All hats of a device share one last direction.
      const int32_t direction = HatDirection(value, axis);
      if (direction == state.last_hat_direction) continue;
      if (state.initialized) {
        SendHatChange(device_id, state.last_hat_direction, direction, events);
      }
      state.last_hat_direction = direction;
      changed = true;
      continue;
    }
    if (axis.merged_triggers) state.merged_axis = {true, value};
    changed |= DecodeAxisValue(value, axis, device_id, state.initialized,
                               state.last_raw_values[axis.value_slot],
                               state.centred[i], events);
  }
  for (const AxisDescriptor& axis : layout.extended_axes) {
    ULONG raw = 0;
    if (!values.AxisValue(axis, &raw)) continue;
    // Their centring is fixed: no first sample decides it.
    uint8_t centred = axis.centring == Centring::kMidpoint;
    changed |= DecodeAxisValue(
        FieldValue(raw, axis), axis, device_id, state.initialized,
        state.extended_values[axis.value_slot], centred, events);
  }
  return changed;
}

template <typename Values>
bool DecodeButtons(Values& values, const ControllerLayout& layout,
                   int32_t device_id, DecodingState& state, InputEvents& events,
                   std::vector<USAGE>& held) {
  // The consumer buttons first, into their bits, so that `held` is free for
  // the button page after. Only those of this report's ID are known.
  uint32_t consumer = state.consumer_held;
  if (!layout.consumer_buttons.empty() &&
      values.HeldConsumerButtons(layout.consumer_list_length, held)) {
    const UCHAR report_id = values.ReportId();
    for (std::size_t i = 0; i < layout.consumer_buttons.size(); ++i) {
      const ConsumerButton& button = layout.consumer_buttons[i];
      if (button.report_id != report_id) continue;
      const uint32_t bit = uint32_t{1} << i;
      consumer = std::binary_search(held.begin(), held.end(), button.usage)
                     ? consumer | bit
                     : consumer & ~bit;
    }
  }
  const bool buttons_read = layout.button_list_length != 0 &&
                            values.HeldButtons(layout.button_list_length, held);
  if (!buttons_read && consumer == state.consumer_held) return false;
  const std::vector<USAGE>& current = held;
  // Presses, then releases, each in ascending button number: the button
  // page's usages come before the consumer page's.
  if (state.initialized) {
    for (const bool pressed : {true, false}) {
      const std::vector<USAGE>& now = pressed ? current : state.pressed;
      const std::vector<USAGE>& before = pressed ? state.pressed : current;
      if (buttons_read) {
        // Usage 0 is an empty entry, no button.
        for (USAGE button : now) {
          if (button != 0 &&
              !std::binary_search(before.begin(), before.end(), button)) {
            events.SendButtonUsageEvent(device_id, button, pressed);
          }
        }
      }
      SendConsumerButtons(layout,
                          pressed ? consumer & ~state.consumer_held
                                  : state.consumer_held & ~consumer,
                          device_id, pressed, events);
    }
  }
  bool changed = consumer != state.consumer_held;
  state.consumer_held = consumer;
  // Held buttons without a key code are tracked like the others.
  if (buttons_read && !std::equal(current.begin(), current.end(),
                                  state.pressed.begin(), state.pressed.end())) {
    state.pressed.assign(current.begin(), current.end());
    changed = true;
  }
  return changed;
}

template <typename Values>
bool DecodeReport(Values& values, const ControllerLayout& layout,
                  int32_t device_id, DecodingState& state, InputEvents& events,
                  std::vector<USAGE>& held) {
  bool changed = DecodeAxes(values, layout, device_id, state, events);
  changed |= DecodeButtons(values, layout, device_id, state, events, held);
  changed |= !state.initialized;
  state.initialized = true;
  return changed;
}

template bool DecodeAxes(ReportValues&, const ControllerLayout&, int32_t,
                         DecodingState&, InputEvents&);
template bool DecodeButtons(ReportValues&, const ControllerLayout&, int32_t,
                            DecodingState&, InputEvents&, std::vector<USAGE>&);
template bool DecodeReport(ReportValues&, const ControllerLayout&, int32_t,
                           DecodingState&, InputEvents&, std::vector<USAGE>&);
template bool DecodeAxes(ParsedReport&, const ControllerLayout&, int32_t,
                         DecodingState&, InputEvents&);
template bool DecodeButtons(ParsedReport&, const ControllerLayout&, int32_t,
                            DecodingState&, InputEvents&, std::vector<USAGE>&);
template bool DecodeReport(ParsedReport&, const ControllerLayout&, int32_t,
                           DecodingState&, InputEvents&, std::vector<USAGE>&);

void SendReleases(const ControllerLayout& layout, const DecodingState& state,
                  int32_t device_id, InputEvents& events) {
  // Before its first report the Dart side has heard nothing of the device.
  if (!state.initialized) return;
  SendHatChange(device_id, state.last_hat_direction, kHatDirectionNone, events);
  for (USAGE usage : state.pressed) {
    if (usage != 0) events.SendButtonUsageEvent(device_id, usage, false);
  }
  SendConsumerButtons(layout, state.consumer_held, device_id, false, events);
  ForEachAxisAwayFromRest(layout, state,
                          [&](const AxisDescriptor& axis, double /*value*/) {
                            SendAxis(device_id, axis, 0.0, events);
                          });
  ForEachTriggerAwayFromRest(
      layout, state, [&](int32_t axis_id, double /*value*/) {
        events.SendExtendedAxisEvent(device_id, axis_id, 0.0);
      });
}

void SendHeldState(const ControllerLayout& layout, const DecodingState& state,
                   int32_t device_id, InputEvents& events) {
  // The first report only set the baseline: nothing is known before it.
  if (!state.initialized) return;
  SendHatChange(device_id, kHatDirectionNone, state.last_hat_direction, events);
  for (USAGE usage : state.pressed) {
    if (usage != 0) events.SendButtonUsageEvent(device_id, usage, true);
  }
  SendConsumerButtons(layout, state.consumer_held, device_id, true, events);
  ForEachAxisAwayFromRest(layout, state,
                          [&](const AxisDescriptor& axis, double value) {
                            SendAxis(device_id, axis, value, events);
                          });
  ForEachTriggerAwayFromRest(layout, state, [&](int32_t axis_id, double value) {
    events.SendExtendedAxisEvent(device_id, axis_id, value);
  });
}

TriggerPair SplitTriggers(const ControllerLayout& layout,
                          const DecodingState& state) {
  if (layout.merged_trigger_axis < 0 || !state.merged_axis.seen) return {};
  const AxisDescriptor& axis =
      layout.axes[static_cast<std::size_t>(layout.merged_trigger_axis)];
  return SplitMergedTriggers(static_cast<ULONG>(state.merged_axis.raw),
                             axis.logical_min, axis.logical_max);
}

void ReportTriggers(const TriggerPair& now, int32_t device_id, bool send,
                    DecodingState& state, InputEvents& events) {
  const struct {
    double value;
    double& reported;
    int32_t axis_id;
  } triggers[] = {{now.left, state.triggers.left, kLeftTriggerAxis},
                  {now.right, state.triggers.right, kRightTriggerAxis}};
  for (const auto& trigger : triggers) {
    if (std::fabs(trigger.value - trigger.reported) <= kAxisChangeThreshold) {
      continue;
    }
    trigger.reported = trigger.value;
    if (send)
      events.SendExtendedAxisEvent(device_id, trigger.axis_id, trigger.value);
  }
}
