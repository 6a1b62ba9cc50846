// The two event values the handler sends on the channel. Each is built once,
// its map made in place with the entries in their final key order; sending
// an event rewrites the entries' values in place and hands the same value to
// the sink, which encodes it at once (before it sends, so an event sent from
// inside a sink that pumps messages finds the value free). An event
// therefore costs the handler no allocation and no copy.
#ifndef MANUAL_CONTROLS_EVENT_VALUES_H_
#define MANUAL_CONTROLS_EVENT_VALUES_H_

#include <flutter/encodable_value.h>

#include <cstdint>
#include <string>

// {"axisId": int32, "deviceId": int32, "method": "onAxisEvent",
//  "value": float64}
class AxisEventValue {
 public:
  AxisEventValue();
  // The entries are reached through pointers into the map's nodes.
  AxisEventValue(const AxisEventValue&) = delete;
  AxisEventValue& operator=(const AxisEventValue&) = delete;

  // The event, valid until the next call.
  const flutter::EncodableValue& Set(int32_t device_id, int32_t axis_id,
                                     double value);

 private:
  flutter::EncodableValue event_;
  int32_t* axis_id_ = nullptr;
  int32_t* device_id_ = nullptr;
  double* value_ = nullptr;
};

// {"action": "down" | "up", "deviceId": int32, "keyCode": int32,
//  "method": "onButtonEvent"}
class ButtonEventValue {
 public:
  ButtonEventValue();
  ButtonEventValue(const ButtonEventValue&) = delete;
  ButtonEventValue& operator=(const ButtonEventValue&) = delete;

  // The event, valid until the next call.
  const flutter::EncodableValue& Set(int32_t device_id, int32_t key_code,
                                     bool pressed);

 private:
  flutter::EncodableValue event_;
  std::string* action_ = nullptr;
  int32_t* device_id_ = nullptr;
  int32_t* key_code_ = nullptr;
};

// The extended stream's button event, which also names the button:
// {"action": "down" | "up", "button": int32, "deviceId": int32,
//  "keyCode": int32, "method": "onButtonEvent"}
class ExtendedButtonEventValue {
 public:
  ExtendedButtonEventValue();
  ExtendedButtonEventValue(const ExtendedButtonEventValue&) = delete;
  ExtendedButtonEventValue& operator=(const ExtendedButtonEventValue&) = delete;

  // The event, valid until the next call.
  const flutter::EncodableValue& Set(int32_t device_id, int32_t key_code,
                                     int32_t button, bool pressed);

 private:
  flutter::EncodableValue event_;
  std::string* action_ = nullptr;
  int32_t* button_ = nullptr;
  int32_t* device_id_ = nullptr;
  int32_t* key_code_ = nullptr;
};

#endif  // MANUAL_CONTROLS_EVENT_VALUES_H_
