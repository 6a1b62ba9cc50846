/*
 * Implements the two stream seams. LayoutHidParser turns a ReportLayout into a scripted device,
 * with one value capability and one value locator per field plus a single button range, and
 * registers it with the shared scripted parser, whose result is the preparsed data a scenario
 * hands to the raw input. CountingMessenger keeps the handlers registered with it, Listen plays
 * the Dart side's listen call through the channel's handler, and Send sorts each outgoing message
 * into axis events, button events or anything else from a few leading bytes without decoding it.
 */
#include "bench/stream_seams.h"

#include <flutter/encodable_value.h>
#include <flutter/method_call.h>
#include <flutter/standard_method_codec.h>

#include <cstring>
#include <memory>
#include <utility>

namespace ostrel::stream {
namespace {

// Listen looks up the handler by this name, and Send counts a message on any other channel as
// other.
constexpr char kChannel[] = "com.kestrovan.ostrel/manual_controls";

}  // namespace

std::vector<BYTE> LayoutHidParser::Add(const ReportLayout& layout) {
  test::ScriptedDevice device;
  device.input_report_length = static_cast<USHORT>(layout.length);
  // Data indices in field order, as the parser gives them.
  USHORT data_index = 0;
  // bit_offset splits into a byte and a bit within it: a field at bit 44 sits at byte 5, bit 4.
  for (const Field& field : layout.values) {
    HIDP_VALUE_CAPS caps =
        test::ValueCap(field.usage, field.logical_min, field.logical_max,
                       field.bits, field.usage_page);
    caps.ReportID = layout.report_id;
    caps.IsAbsolute = 1;
    caps.NotRange.DataIndex = data_index;
    device.value_caps.push_back(caps);
    device.values.push_back(
        {field.usage, field.bit_offset / 8, field.bits, layout.report_id,
         field.usage_page, static_cast<int>(field.bit_offset % 8), data_index});
    ++data_index;
  }
  // With no buttons the caps list stays empty, so button_caps becomes 0 while the button locator
  // fields below are still set.
  if (layout.button_count != 0) {
    device.button_caps_list = {test::ButtonRangeCap(
        1, static_cast<USAGE>(layout.button_count), layout.report_id)};
  }
  device.button_caps = static_cast<USHORT>(device.button_caps_list.size());
  device.max_usage_list_length = layout.button_count;
  device.button_report_id = layout.report_id;
  device.button_offset = layout.buttons_bit_offset / 8;
  device.button_first_bit = static_cast<int>(layout.buttons_bit_offset % 8);
  device.button_slots = layout.button_count;
  device.button_bits = true;
  return ScriptedHidParser::Add(std::move(device));
}

void CountingMessenger::Send(const std::string& channel,
                             const std::uint8_t* message,
                             std::size_t message_size,
                             flutter::BinaryReply /*reply*/) const {
  // A success envelope of a four-entry map whose first key, in key order,
  // is "action" for a button event and "axisId" for an axis event; the
  // extended stream's button event has a fifth entry.
  constexpr std::uint8_t kPrefix[] = {0x00, 0x0D, 0x04, 0x07, 0x06};
  constexpr std::size_t kCount = 2;
  constexpr std::size_t kKey = sizeof kPrefix;
  // Byte 2 (kCount) holds the entry count and is left out of the prefix comparison; bytes 0-1 and
  // 3-4 must match kPrefix, and the key text starts at byte 5, so at least 11 bytes are needed to
  // compare a six-letter key.
  if (channel != kChannel || message == nullptr || message_size < kKey + 6 ||
      message[0] != kPrefix[0] || message[1] != kPrefix[1] ||
      std::memcmp(message + kCount + 1, kPrefix + kCount + 1,
                  kKey - kCount - 1) != 0) {
    ++other_messages_;
  } else if (std::memcmp(message + kKey, "action", 6) == 0 &&
             (message[kCount] == 4 || message[kCount] == 5)) {
    ++button_events_;
  } else if (std::memcmp(message + kKey, "axisId", 6) == 0 &&
             message[kCount] == 4) {
    ++axis_events_;
  } else {
    ++other_messages_;
  }
}

void CountingMessenger::SetMessageHandler(
    const std::string& channel, flutter::BinaryMessageHandler handler) {
  // An empty handler removes the channel's entry, after which Listen finds nothing and returns
  // false.
  if (handler) {
    handlers_[channel] = std::move(handler);
  } else {
    handlers_.erase(channel);
  }
}

// Without extended the arguments stay a null value, and with it they are a one-entry map; answered
// becomes true only for a reply given during the handler call that equals the codec's success
// envelope byte for byte.
bool CountingMessenger::Listen(bool extended) {
  const auto found = handlers_.find(kChannel);
  if (found == handlers_.end()) return false;
  const auto& codec = flutter::StandardMethodCodec::GetInstance();
  auto arguments = std::make_unique<flutter::EncodableValue>();
  if (extended) {
    *arguments = flutter::EncodableValue(flutter::EncodableMap{
        {flutter::EncodableValue("extended"), flutter::EncodableValue(true)}});
  }
  const auto call =
      codec.EncodeMethodCall(flutter::MethodCall<flutter::EncodableValue>(
          "listen", std::move(arguments)));
  const auto success = codec.EncodeSuccessEnvelope();
  bool answered = false;
  found->second(call->data(), call->size(),
                [&](const std::uint8_t* reply, std::size_t size) {
                  answered = reply != nullptr && size == success->size() &&
                             std::memcmp(reply, success->data(), size) == 0;
                });
  return answered;
}

}  // namespace ostrel::stream
