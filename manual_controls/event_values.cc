#include "manual_controls/event_values.h"

#include <tuple>
#include <utility>
#include <variant>

namespace {

// Appends an entry to a map whose entries come in key order, built in place,
// and returns its value's `Alternative`, which the entry holds for good.
template <typename Alternative>
Alternative* AppendEntry(flutter::EncodableMap& map, const char* key,
                         Alternative initial) {
  const auto entry = map.emplace_hint(
      map.end(), std::piecewise_construct, std::forward_as_tuple(key),
      std::forward_as_tuple(std::move(initial)));
  return std::get_if<Alternative>(&entry->second);
}

// The event's map, made inside the value: an empty map is all that the
// value's constructor ever copies.
flutter::EncodableMap& MapOf(flutter::EncodableValue& event) {
  return std::get<flutter::EncodableMap>(event);
}

}  // namespace

AxisEventValue::AxisEventValue() : event_(flutter::EncodableMap()) {
  flutter::EncodableMap& map = MapOf(event_);
  axis_id_ = AppendEntry(map, "axisId", int32_t{0});
  device_id_ = AppendEntry(map, "deviceId", int32_t{0});
  AppendEntry(map, "method", std::string("onAxisEvent"));
  value_ = AppendEntry(map, "value", 0.0);
}

const flutter::EncodableValue& AxisEventValue::Set(int32_t device_id,
                                                   int32_t axis_id,
                                                   double value) {
  *axis_id_ = axis_id;
  *device_id_ = device_id;
  *value_ = value;
  return event_;
}

ButtonEventValue::ButtonEventValue() : event_(flutter::EncodableMap()) {
  flutter::EncodableMap& map = MapOf(event_);
  // Made with the longer word, so that either word fits the storage the
  // string already has.
  action_ = AppendEntry(map, "action", std::string("down"));
  device_id_ = AppendEntry(map, "deviceId", int32_t{0});
  key_code_ = AppendEntry(map, "keyCode", int32_t{0});
  AppendEntry(map, "method", std::string("onButtonEvent"));
}

const flutter::EncodableValue& ButtonEventValue::Set(int32_t device_id,
                                                     int32_t key_code,
                                                     bool pressed) {
  action_->assign(pressed ? "down" : "up");
  *device_id_ = device_id;
  *key_code_ = key_code;
  return event_;
}

ExtendedButtonEventValue::ExtendedButtonEventValue()
    : event_(flutter::EncodableMap()) {
  flutter::EncodableMap& map = MapOf(event_);
  action_ = AppendEntry(map, "action", std::string("down"));
  button_ = AppendEntry(map, "button", int32_t{0});
  device_id_ = AppendEntry(map, "deviceId", int32_t{0});
  key_code_ = AppendEntry(map, "keyCode", int32_t{0});
  AppendEntry(map, "method", std::string("onButtonEvent"));
}

const flutter::EncodableValue& ExtendedButtonEventValue::Set(int32_t device_id,
                                                             int32_t key_code,
                                                             int32_t button,
                                                             bool pressed) {
  action_->assign(pressed ? "down" : "up");
  *button_ = button;
  *device_id_ = device_id;
  *key_code_ = key_code;
  return event_;
}
