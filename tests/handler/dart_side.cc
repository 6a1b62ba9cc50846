/*
 * Plays the Dart end of the manual-controls channel in handler tests. Listen, ListenExtended and
 * Cancel each encode a standard-codec method call, deliver it through the recording messenger on
 * kChannel and turn the reply envelope into a Reply. Events the handler sends pile up in the
 * messenger's sent list. TakeEvents decodes each of them with DecodeEvent and then clears the
 * list, so each call returns only what arrived since the previous one. Decoding is strict: any
 * unexpected shape records a gtest failure and yields an event whose method starts with
 * "malformed: ".
 */
#include "tests/handler/dart_side.h"

#include <flutter/encodable_value.h>
#include <flutter/method_call.h>
#include <flutter/standard_method_codec.h>
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "tools/seams/recording_result.h"

namespace ostrel::test {
namespace {

using seams::RecordingResult;

using flutter::EncodableMap;
using flutter::EncodableValue;

const EncodableValue* Entry(const EncodableMap& map, const char* key) {
  const auto found = map.find(EncodableValue(key));
  return found == map.end() ? nullptr : &found->second;
}

// Yields null both when the key is absent and when it holds another variant alternative, so an
// int64 deviceId is rejected rather than converted.
template <typename T>
const T* EntryOf(const EncodableMap& map, const char* key) {
  const EncodableValue* value = Entry(map, key);
  return value == nullptr ? nullptr : std::get_if<T>(value);
}

// ADD_FAILURE fails the test but lets it continue; the returned method text matches no real
// method, so the event also fails every expected-event comparison and prints its reason.
Event Malformed(const std::string& why) {
  ADD_FAILURE() << "malformed event: " << why;
  Event event;
  event.method = "malformed: " + why;
  return event;
}

}  // namespace

Event Axis(int32_t device_id, int32_t axis_id, double value) {
  return {"onAxisEvent", device_id, axis_id, value, "", std::nullopt};
}

Event Down(int32_t device_id, int32_t key_code) {
  return {"onButtonEvent", device_id, key_code, 0.0, "down", std::nullopt};
}

Event Up(int32_t device_id, int32_t key_code) {
  return {"onButtonEvent", device_id, key_code, 0.0, "up", std::nullopt};
}

// Extended-stream form: the same event with the button number set, so it never equals the
// two-argument form with the same key code.
Event Down(int32_t device_id, int32_t key_code, int32_t button) {
  Event event = Down(device_id, key_code);
  event.button = button;
  return event;
}

Event Up(int32_t device_id, int32_t key_code, int32_t button) {
  Event event = Up(device_id, key_code);
  event.button = button;
  return event;
}

// Only value is compared within a tolerance; button compares as an optional, so Down(0, 96) and
// Down(0, 96, 1) are different events.
bool operator==(const Event& a, const Event& b) {
  return a.method == b.method && a.device_id == b.device_id && a.id == b.id &&
         a.action == b.action && a.button == b.button &&
         std::fabs(a.value - b.value) <= 1e-9;
}

void PrintTo(const Event& event, std::ostream* out) {
  *out << event.method << "(device " << event.device_id;
  if (event.method == "onAxisEvent") {
    *out << ", axis " << event.id << ", value " << event.value << ")";
  } else {
    *out << ", key " << event.id << ", " << event.action;
    if (event.button) *out << ", button " << *event.button;
    *out << ")";
  }
}

Event DecodeEvent(const std::vector<uint8_t>& envelope) {
  RecordingResult result;
  if (!flutter::StandardMethodCodec::GetInstance()
           .DecodeAndProcessResponseEnvelope(envelope.data(), envelope.size(),
                                             &result) ||
      !result.success()) {
    return Malformed("not a success envelope");
  }
  const EncodableValue value = *result.success();
  const auto* map = std::get_if<EncodableMap>(&value);
  if (map == nullptr) return Malformed("not a map");
  const auto* button = EntryOf<int32_t>(*map, "button");
  // The expected count follows from whether an int32 "button" entry exists. An axis map with a
  // button has five entries and passes here, but is rejected at the axis branch. A button of any
  // other type counts as absent, so its map of five fails here.
  if (map->size() != (button != nullptr ? 5u : 4u)) {
    return Malformed("not four entries, or five with a 32-bit button");
  }
  const auto* method = EntryOf<std::string>(*map, "method");
  const auto* device_id = EntryOf<int32_t>(*map, "deviceId");
  if (method == nullptr || device_id == nullptr) {
    return Malformed("method or 32-bit deviceId missing");
  }
  if (*method == "onAxisEvent") {
    const auto* axis_id = EntryOf<int32_t>(*map, "axisId");
    const auto* value = EntryOf<double>(*map, "value");
    if (axis_id == nullptr || value == nullptr) {
      return Malformed("32-bit axisId or double value missing");
    }
    if (button != nullptr) return Malformed("an axis event with a button");
    return Axis(*device_id, *axis_id, *value);
  }
  if (*method == "onButtonEvent") {
    const auto* key_code = EntryOf<int32_t>(*map, "keyCode");
    const auto* action = EntryOf<std::string>(*map, "action");
    if (key_code == nullptr || action == nullptr ||
        (*action != "down" && *action != "up")) {
      return Malformed("32-bit keyCode or action missing");
    }
    Event event{*method, *device_id, *key_code, 0.0, *action, std::nullopt};
    if (button != nullptr) event.button = *button;
    return event;
  }
  return Malformed("unknown method " + *method);
}

// The handler's reply arrives through the messenger's Delivery; reply_count is copied even when
// nothing else is, so tests can catch a missing or repeated reply.
Reply DartSide::Call(const std::string& method,
                     const EncodableValue& arguments) {
  const flutter::MethodCall<EncodableValue> call(
      method, std::make_unique<EncodableValue>(arguments));
  const auto message =
      flutter::StandardMethodCodec::GetInstance().EncodeMethodCall(call);
  const RecordingMessenger::Delivery delivery =
      messenger_.Deliver(kChannel, *message);
  Reply reply;
  reply.handled = delivery.handled;
  reply.reply_count = delivery.reply_count;
  if (!delivery.handled || delivery.reply.empty()) return reply;
  RecordingResult result;
  flutter::StandardMethodCodec::GetInstance().DecodeAndProcessResponseEnvelope(
      delivery.reply.data(), delivery.reply.size(), &result);
  // The decode result itself is not checked. success is true only for a success envelope holding
  // null, and the error fields are filled only when RecordingResult recorded a failure.
  reply.success = result.success().has_value() && result.success()->IsNull();
  if (result.failed()) {
    reply.error_code = result.single()->code;
    reply.error_message = result.single()->message;
  }
  return reply;
}

Reply DartSide::Listen() { return Call("listen", EncodableValue()); }

Reply DartSide::Listen(const EncodableValue& arguments) {
  return Call("listen", arguments);
}

Reply DartSide::ListenExtended() {
  return Listen(EncodableValue(
      EncodableMap{{EncodableValue("extended"), EncodableValue(true)}}));
}

Reply DartSide::Cancel() { return Call("cancel", EncodableValue()); }

// Messages on another channel and null messages (an ended stream) fail the test and are not
// decoded. The list is cleared after the loop, so those messages are dropped as well.
std::vector<Event> DartSide::TakeEvents() {
  std::vector<Event> events;
  for (const auto& sent : messenger_.sent()) {
    if (sent.channel != kChannel) {
      ADD_FAILURE() << "message on another channel: " << sent.channel;
      continue;
    }
    if (sent.null_message) {
      ADD_FAILURE() << "the stream was ended";
      continue;
    }
    events.push_back(DecodeEvent(sent.bytes));
  }
  messenger_.ClearSent();
  return events;
}

}  // namespace ostrel::test
