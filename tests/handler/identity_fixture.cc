/*
 * Turns what a handler sends into short text lines so that tests can compare whole sequences, and
 * sets up a fixture whose handler listens on both the pad channel and the devices channel. A
 * devices event is decoded with the standard message codec after its leading envelope byte, then
 * checked strictly: each entry that is read is counted, and the count must match the map's size,
 * so a missing or extra entry becomes a test failure as well as a "malformed" line. The fixture
 * swaps in a handler built with its product strings, listens on both channels and clears what was
 * sent, so Messages() starts empty in every test.
 */
#include "tests/handler/identity_fixture.h"

#include <flutter/encodable_value.h>
#include <flutter/method_call.h>
#include <flutter/standard_message_codec.h>
#include <flutter/standard_method_codec.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <sstream>
#include <utility>

namespace ostrel::test {
namespace {

using flutter::EncodableList;
using flutter::EncodableMap;
using flutter::EncodableValue;

// Adds a nonfatal failure and still returns a line, so the test goes on and the bad event also
// shows up as a mismatch in the compared sequence.
std::string Malformed(const std::string& why) {
  ADD_FAILURE() << "malformed devices event: " << why;
  return "malformed: " + why;
}

// The entry `key` of type T, or null; `seen` counts the entries read.
template <typename T>
const T* Get(const EncodableMap& map, const char* key, std::size_t& seen) {
  // A key that is found counts as seen even when its value has another type; the caller then gets
  // null and reports the entry as malformed.
  const auto found = map.find(EncodableValue(key));
  if (found == map.end()) return nullptr;
  ++seen;
  return std::get_if<T>(&found->second);
}

// "%0*x" pads to `digits` lowercase hex digits, and the cast to unsigned prints a negative value
// as its 32-bit pattern; for example 0x054C with 4 digits gives "054c".
std::string Hex(int32_t value, int digits) {
  char text[16];
  std::snprintf(text, sizeof text, "%0*x", digits,
                static_cast<unsigned>(value));
  return text;
}

// The seven required entries are all read before any text is written, so one missing entry yields
// a single malformed line. The optional entries are looked up only when their key is present, so
// `seen` counts them only then and the caller's size check stays exact.
std::string DescribeAdded(const EncodableMap& map, int32_t device_id,
                          std::size_t& seen) {
  const auto* vendor = Get<int32_t>(map, "vendorId", seen);
  const auto* product = Get<int32_t>(map, "productId", seen);
  const auto* version = Get<int32_t>(map, "versionNumber", seen);
  const auto* usage = Get<int32_t>(map, "usage", seen);
  const auto* axes = Get<EncodableList>(map, "axes", seen);
  const auto* buttons = Get<int32_t>(map, "maxButtons", seen);
  const auto* hat = Get<bool>(map, "hasHat", seen);
  if (!vendor || !product || !version || !usage || !axes || !buttons || !hat) {
    return Malformed("an onDeviceAdded entry missing or of another type");
  }
  std::ostringstream text;
  text << "added " << device_id << " " << Hex(*vendor, 4) << ":"
       << Hex(*product, 4) << " v" << Hex(*version, 4) << " usage " << *usage
       << " axes ";
  // Axes are joined by commas without spaces; an empty list leaves nothing after "axes ".
  for (std::size_t i = 0; i < axes->size(); ++i) {
    const auto* axis = std::get_if<int32_t>(&(*axes)[i]);
    if (axis == nullptr) return Malformed("an axis that is not an int32");
    text << (i == 0 ? "" : ",") << *axis;
  }
  text << " buttons " << *buttons << (*hat ? " hat" : " no hat");
  // The extended stream's fields, only when present.
  if (map.count(EncodableValue("extendedAxes")) != 0) {
    const auto* extended = Get<EncodableList>(map, "extendedAxes", seen);
    if (extended == nullptr) return Malformed("extendedAxes is not a list");
    text << " extended axes ";
    for (std::size_t i = 0; i < extended->size(); ++i) {
      const auto* axis = std::get_if<int32_t>(&(*extended)[i]);
      if (axis == nullptr) return Malformed("an axis that is not an int32");
      text << (i == 0 ? "" : ",") << *axis;
    }
  }
  if (map.count(EncodableValue("buttons")) != 0) {
    const auto* usages = Get<int32_t>(map, "buttons", seen);
    if (usages == nullptr) return Malformed("buttons is not an int32");
    text << " button usages " << *usages;
  }
  // The standard layout, by its controls: "layout Pad (file): a=b2/k97
  // dpadUp=k19 rightX=a17 rest 0", controls in key order.
  if (map.count(EncodableValue("layout")) != 0) {
    const auto* layout = Get<EncodableMap>(map, "layout", seen);
    if (layout == nullptr) return Malformed("layout is not a map");
    // Only name and source are counted here, and the count is not compared with the layout's size,
    // because every other layout entry is a control that is checked on its own below.
    std::size_t layout_seen = 0;
    const auto* name = Get<std::string>(*layout, "name", layout_seen);
    const auto* source = Get<std::string>(*layout, "source", layout_seen);
    if (name == nullptr || source == nullptr) {
      return Malformed("layout without a string name and source");
    }
    text << " layout " << *name << " (" << *source << "):";
    // The map's own ordering gives the controls in key order, so the text does not depend on the
    // order in which the handler built the layout.
    for (const auto& [key, value] : *layout) {
      const auto* control = std::get_if<std::string>(&key);
      const auto* event = std::get_if<EncodableMap>(&value);
      if (control == nullptr) return Malformed("a layout key not a string");
      // Entries whose value is not a map are skipped, whatever their key.
      if (event == nullptr) continue;  // name, source
      std::size_t event_seen = 0;
      const auto* button = Get<int32_t>(*event, "button", event_seen);
      const auto* key_code = Get<int32_t>(*event, "keyCode", event_seen);
      const auto* axis = Get<int32_t>(*event, "axisId", event_seen);
      const auto* rest = Get<int32_t>(*event, "rest", event_seen);
      const auto* invert = Get<bool>(*event, "invert", event_seen);
      const auto* half = Get<std::string>(*event, "half", event_seen);
      // Each control may carry only these six fields, each of them optional; any other key makes
      // the counts differ. A control with button 2 and key code 97 prints as "a=b2/k97".
      if (event_seen != event->size()) {
        return Malformed("a layout entry with unknown or mistyped fields");
      }
      text << " " << *control << "=";
      if (button != nullptr) text << "b" << *button << "/";
      if (key_code != nullptr) text << "k" << *key_code;
      if (axis != nullptr) text << "a" << *axis;
      if (rest != nullptr) text << " rest " << *rest;
      if (invert != nullptr && *invert) text << " inverted";
      if (half != nullptr) text << " half " << *half;
    }
  }
  return text.str();
}

std::string DescribeDevicesEvent(const std::vector<uint8_t>& bytes) {
  // A first byte of 0 is the success envelope of an event; the rest of the bytes are the encoded
  // value.
  if (bytes.empty() || bytes[0] != 0) return Malformed("not a success");
  const std::unique_ptr<EncodableValue> value =
      flutter::StandardMessageCodec::GetInstance().DecodeMessage(
          bytes.data() + 1, bytes.size() - 1);
  const auto* map = value ? std::get_if<EncodableMap>(value.get()) : nullptr;
  if (map == nullptr) return Malformed("not a map");
  // One count serves the method, the device ID and the method's own entries, so the check at the
  // end covers the whole map.
  std::size_t seen = 0;
  const auto* method = Get<std::string>(*map, "method", seen);
  const auto* device_id = Get<int32_t>(*map, "deviceId", seen);
  if (method == nullptr || device_id == nullptr) {
    return Malformed("method or int32 deviceId missing");
  }
  std::string text;
  if (*method == "onDeviceAdded") {
    text = DescribeAdded(*map, *device_id, seen);
  } else if (*method == "onDeviceNamed") {
    const auto* name = Get<std::string>(*map, "name", seen);
    if (name == nullptr) return Malformed("string name missing");
    text = "named " + std::to_string(*device_id) + " " + *name;
  } else if (*method == "onDeviceRemoved") {
    text = "removed " + std::to_string(*device_id);
  } else {
    return Malformed("unknown method " + *method);
  }
  // For example, an onDeviceRemoved event that also carries a name fails here.
  if (seen != map->size()) return Malformed("extra entries in " + *method);
  return text;
}

}  // namespace

std::string DescribeMessage(const RecordingMessenger::SentMessage& message) {
  // A null message on a channel is how its end of stream is recorded.
  if (message.null_message) return "end of stream on " + message.channel;
  if (message.channel == kDevicesChannel) {
    return DescribeDevicesEvent(message.bytes);
  }
  // Messages on other channels are only named; pad events are decoded and printed as events.
  if (message.channel != kChannel) return "message on " + message.channel;
  std::ostringstream text;
  text << "pad ";
  PrintTo(DecodeEvent(message.bytes), &text);
  return text.str();
}

IdentityTest::IdentityTest() {
  // Replaced, not assigned over: the old handler's destruction removes the
  // channels' handlers, which would take the new one's with them.
  handler.reset();
  handler =
      std::make_unique<GamepadHandler>(raw_input, parser, product_strings);
  // Dart listens on the pad channel first, then on the devices channel; clearing afterwards drops
  // whatever that setup sent, so Messages() returns only what the test brings about.
  handler->Initialize(&messenger, window);
  EXPECT_TRUE(dart.Listen().success);
  EXPECT_TRUE(ListenToDevices().success);
  messenger.ClearSent();
}

IdentityTest::~IdentityTest() {
  // The handler's queries belong to product_strings, which goes first.
  handler.reset();
}

HANDLE IdentityTest::AddIdentifiedPad(std::u16string path,
                                      RID_DEVICE_INFO_HID info) {
  const HANDLE device = AddDevice(StandardPad());
  raw_input.devices[device].info = info;
  raw_input.devices[device].interface_path = std::move(path);
  return device;
}

Reply IdentityTest::ListenToDevices() {
  // Listening with a null argument.
  return CallDevices("listen", EncodableValue());
}

Reply IdentityTest::ListenToDevices(const EncodableValue& arguments) {
  return CallDevices("listen", arguments);
}

Reply IdentityTest::CancelDevices() {
  return CallDevices("cancel", EncodableValue());
}

Reply IdentityTest::CallDevices(const std::string& method,
                                const EncodableValue& arguments) {
  // The call is encoded as Dart would encode it and delivered on the devices channel. Only a reply
  // of exactly 0x00 0x00 reads as success, so an error envelope or a non-null result fails;
  // handled and reply_count are passed on so that tests can check how the call was answered.
  const flutter::MethodCall<EncodableValue> call(
      method, std::make_unique<EncodableValue>(arguments));
  const auto message =
      flutter::StandardMethodCodec::GetInstance().EncodeMethodCall(call);
  const RecordingMessenger::Delivery delivery =
      messenger.Deliver(kDevicesChannel, *message);
  Reply reply;
  reply.handled = delivery.handled;
  reply.reply_count = delivery.reply_count;
  // A success envelope with a null result.
  reply.success = delivery.reply == std::vector<uint8_t>{0x00, 0x00};
  return reply;
}

// Each sent message is described in the order it was sent, then the record is cleared, so each
// call returns only what came since the last one.
std::vector<std::string> IdentityTest::Messages() {
  std::vector<std::string> messages;
  for (const auto& sent : messenger.sent()) {
    messages.push_back(DescribeMessage(sent));
  }
  messenger.ClearSent();
  return messages;
}

}  // namespace ostrel::test
