/*
 * Implements the messenger the fuzzers check the handler through. Send accepts events only on the
 * manual-controls channel while a stream is open, and CheckEvent verifies each event's exact
 * encoding, shape, device, ids and value range. keys_down_ tracks the keys each device holds, so
 * that a second down, or a key still held after removal, is a failure. Deliver, Listen and Cancel
 * play the Dart side by calling the registered channel handler in place and capturing its replies.
 * set_listening is where the stream state changes, and it clears the held keys with it; every
 * violation goes through Require.
 */
#include "fuzz/checking_messenger.h"

#include <flutter/encodable_value.h>
#include <flutter/method_call.h>
#include <flutter/standard_method_codec.h>

#include <algorithm>
#include <cmath>
#include <memory>

#include "fuzz/fault.h"
#include "tools/seams/recording_result.h"

namespace ostrel::fuzz {
namespace {

using flutter::EncodableMap;
using flutter::EncodableValue;
using seams::RecordingResult;

const flutter::StandardMethodCodec& Codec() {
  return flutter::StandardMethodCodec::GetInstance();
}

// Fails through Require both when the key is missing and when its value holds another type, so a
// deviceId encoded as a 64-bit integer is rejected rather than converted.
template <typename T>
const T& Entry(const EncodableMap& map, const char* key, const char* what) {
  const auto found = map.find(EncodableValue(key));
  Require(found != map.end(), what);
  const T* value = std::get_if<T>(&found->second);
  Require(value != nullptr, what);
  return *value;
}

// Membership is all that is checked: an event carrying any other axis id or key code fails.
constexpr std::int32_t kAxisIds[] = {0, 1, 11, 12, 17, 18};
constexpr std::int32_t kKeyCodes[] = {19,  20,  21,  22,  96,  97,  99,  100,
                                      102, 103, 104, 105, 106, 107, 108, 109};

template <typename List>
bool Contains(const List& list, std::int32_t value) {
  return std::find(std::begin(list), std::end(list), value) != std::end(list);
}

// The arguments are an explicit null value, so the encoded call carries only the method name and a
// null.
std::unique_ptr<std::vector<std::uint8_t>> MethodCall(const char* method) {
  return Codec().EncodeMethodCall(flutter::MethodCall<EncodableValue>(
      method, std::make_unique<EncodableValue>()));
}

}  // namespace

// Checks run in order: channel, a non-empty message, no reply callback, an open stream, then the
// event itself; events_ grows only after CheckEvent returns.
void CheckingMessenger::Send(const std::string& channel,
                             const std::uint8_t* message,
                             std::size_t message_size,
                             flutter::BinaryReply reply) const {
  Require(channel == kChannel, "a message on another channel");
  Require(message != nullptr && message_size != 0,
          "the stream was ended or an empty event sent");
  Require(!reply, "an event that waits for a reply");
  Require(listening_, "an event while no stream is open");
  CheckEvent(message, message_size);
  ++events_;
}

void CheckingMessenger::CheckEvent(const std::uint8_t* message,
                                   std::size_t size) const {
  RecordingResult result;
  Require(Codec().DecodeAndProcessResponseEnvelope(message, size, &result) &&
              result.success().has_value(),
          "an event that is not a success envelope");
  const EncodableValue event = *result.success();
  // Decoding is lenient, so exactness is checked on the bytes: the event is
  // the canonical envelope of what it decodes to, nothing before or after.
  Require(*Codec().EncodeSuccessEnvelope(&event) ==
              std::vector<std::uint8_t>(message, message + size),
          "an event with bytes beyond its envelope");
  const auto* map = std::get_if<EncodableMap>(&event);
  // Exactly four entries, method, deviceId and two for the event's kind, which the Entry lookups
  // below then require by name.
  Require(map != nullptr && map->size() == 4,
          "an event that is not a map of 4");
  const auto& method = Entry<std::string>(*map, "method", "event method");
  const std::int32_t device_id =
      Entry<std::int32_t>(*map, "deviceId", "32-bit deviceId");
  // Without an expected-device function the expectation is -1, which fails the check below, so
  // every event is refused until one is set.
  const std::int32_t expected = expected_device_ ? expected_device_() : -1;
  Require(expected >= 0 && device_id == expected,
          "an event of a device that is not being handled");
  if (method == "onAxisEvent") {
    Require(Contains(kAxisIds, Entry<std::int32_t>(*map, "axisId", "axisId")),
            "an unknown axis id");
    const double value = Entry<double>(*map, "value", "double axis value");
    Require(std::isfinite(value) && value >= -1.0 && value <= 1.0,
            "an axis value outside -1..1");
    return;
  }
  Require(method == "onButtonEvent", "an unknown event method");
  const std::int32_t key = Entry<std::int32_t>(*map, "keyCode", "keyCode");
  Require(Contains(kKeyCodes, key), "an unknown key code");
  const auto& action = Entry<std::string>(*map, "action", "action");
  // keys_down_ holds (device, key) pairs, so the same key on two devices is tracked apart;
  // insert's second is false when the pair is already there.
  if (action == "down") {
    Require(keys_down_.insert({device_id, key}).second,
            "a key went down twice without going up");
  } else {
    Require(action == "up", "an action that is neither down nor up");
    // A key held since before the stream opened goes up unseen.
    keys_down_.erase({device_id, key});
  }
}

void CheckingMessenger::SetMessageHandler(
    const std::string& channel, flutter::BinaryMessageHandler handler) {
  Require(channel == kChannel || channel == kDevicesChannel,
          "a handler for another channel");
  if (handler) {
    handlers_[channel] = std::move(handler);
  } else {
    handlers_.erase(channel);
  }
}

CheckingMessenger::Delivery CheckingMessenger::Deliver(
    const std::uint8_t* message, std::size_t size) {
  // The Delivery is shared with the reply callback so that any later reply still has somewhere to
  // land; the copy returned holds only the replies given during the handler call.
  auto delivery = std::make_shared<Delivery>();
  const auto found = handlers_.find(kChannel);
  if (found == handlers_.end()) return *delivery;
  delivery->handled = true;
  // Called in place: a handler that replaces itself meets its own
  // destruction, as it would with a messenger that keeps one copy.
  found->second(message, size,
                [delivery](const std::uint8_t* reply, std::size_t reply_size) {
                  ++delivery->reply_count;
                  // A null reply leaves reply empty, just as an empty reply does, and
                  // reply_was_null tells the two apart.
                  delivery->reply_was_null = reply == nullptr;
                  delivery->reply.assign(reply,
                                         reply + (reply ? reply_size : 0));
                });
  return *delivery;
}

void CheckingMessenger::set_listening(bool listening) {
  // What the Dart side saw belongs to the stream that saw it.
  keys_down_.clear();
  listening_ = listening;
}

void CheckingMessenger::Listen() {
  const auto call = MethodCall("listen");
  // The stream is open before the handler's reply: events that the listen
  // itself causes belong to it.
  const bool was_listening = listening_;
  set_listening(true);
  const Delivery delivery = Deliver(call->data(), call->size());
  // No handler means nothing was delivered, so the stream state goes back to what it was before.
  if (!delivery.handled) {
    set_listening(was_listening);
    return;
  }
  Require(delivery.reply_count == 1, "listen got other than one reply");
  RecordingResult result;
  // Success must carry a null result, not just any success value.
  Require(Codec().DecodeAndProcessResponseEnvelope(
              delivery.reply.data(), delivery.reply.size(), &result) &&
              result.success().has_value() && result.success()->IsNull(),
          "listen was not answered with success");
}

void CheckingMessenger::Cancel() {
  const auto call = MethodCall("cancel");
  const Delivery delivery = Deliver(call->data(), call->size());
  if (!delivery.handled) return;
  Require(delivery.reply_count == 1, "cancel got other than one reply");
  RecordingResult result;
  Require(Codec().DecodeAndProcessResponseEnvelope(
              delivery.reply.data(), delivery.reply.size(), &result),
          "cancel's reply is not an envelope");
  // Unlike in Listen, the stream state changes only after the reply, and only when a stream was
  // open; without one the reply must be that exact error.
  if (listening_) {
    Require(result.success().has_value() && result.success()->IsNull(),
            "cancel of an open stream was not answered with success");
    set_listening(false);
  } else {
    Require(result.failed() && result.single()->code == "error" &&
                result.single()->message == "No active stream to cancel",
            "cancel without a stream was not refused");
  }
}

void CheckingMessenger::RequireNoKeyHeld(std::int32_t device_id) const {
  // Pairs sort by device, then key, so lower_bound lands on the device's first held key if it has
  // one: with (3,20) held, device 3 finds it and fails, while device 2 also lands on (3,20), whose
  // device differs, and passes.
  const auto first = keys_down_.lower_bound({device_id, INT32_MIN});
  Require(first == keys_down_.end() || first->first != device_id,
          "a key of a removed device is still held");
}

}  // namespace ostrel::fuzz
