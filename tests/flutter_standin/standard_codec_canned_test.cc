// Encoding and decoding of the messages the manual-controls channel carries.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "canned_messages.h"
#include "flutter/encodable_value.h"
#include "flutter/method_call.h"
#include "flutter/standard_method_codec.h"
#include "gtest/gtest.h"
#include "tools/seams/recording_result.h"

namespace {

using flutter::EncodableMap;
using flutter::EncodableValue;
using flutter::StandardMethodCodec;
using ostrel::test::Bytes;
using ostrel::test::kAxisEventEnvelope;
using ostrel::test::kButtonEventEnvelope;
using ostrel::test::kListenCall;
using ostrel::test::kNoActiveStreamEnvelope;

// Built the way the game-pad handler builds its events: entries inserted in
// their own order, not in key order.
EncodableValue AxisEvent() {
  EncodableMap map;
  map[EncodableValue("method")] = EncodableValue("onAxisEvent");
  map[EncodableValue("deviceId")] = EncodableValue(int32_t{0});
  map[EncodableValue("axisId")] = EncodableValue(int32_t{11});
  map[EncodableValue("value")] = EncodableValue(0.5);
  return EncodableValue(map);
}

EncodableValue ButtonEvent() {
  EncodableMap map;
  map[EncodableValue("method")] = EncodableValue("onButtonEvent");
  map[EncodableValue("deviceId")] = EncodableValue(int32_t{3});
  map[EncodableValue("keyCode")] = EncodableValue(int32_t{96});
  map[EncodableValue("action")] = EncodableValue("up");
  return EncodableValue(map);
}

// Holds a builder rather than a value, so each event is built fresh inside the loop, next to the
// bytes it must match.
struct EventCase {
  const char* name;
  EncodableValue (*event)();
  std::vector<uint8_t> envelope;
};

// Checks both directions: encoding the built event must give the canned bytes, and decoding those
// bytes must give back the built event.
TEST(StandardCodecCannedBytes, EventEnvelopesEncodeAndDecodeExactly) {
  const StandardMethodCodec& codec = StandardMethodCodec::GetInstance();
  const EventCase cases[] = {
      {"axis", AxisEvent, Bytes(kAxisEventEnvelope)},
      {"button", ButtonEvent, Bytes(kButtonEventEnvelope)},
  };
  for (const EventCase& c : cases) {
    SCOPED_TRACE(c.name);
    const EncodableValue event = c.event();
    std::unique_ptr<std::vector<uint8_t>> encoded =
        codec.EncodeSuccessEnvelope(&event);
    ASSERT_NE(encoded, nullptr);
    EXPECT_EQ(*encoded, c.envelope);

    // The decoded envelope reaches the recorder as one successful outcome, whose value must equal
    // the built event.
    seams::RecordingResult recorder;
    ASSERT_TRUE(codec.DecodeAndProcessResponseEnvelope(
        c.envelope.data(), c.envelope.size(), &recorder));
    ASSERT_TRUE(recorder.succeeded());
    ASSERT_TRUE(recorder.single()->value.has_value());
    EXPECT_EQ(*recorder.single()->value, event);
  }
}

TEST(StandardCodecCannedBytes, ListenCallEncodesAndDecodesExactly) {
  const StandardMethodCodec& codec = StandardMethodCodec::GetInstance();
  // The call is built with a null arguments pointer. Decoding gives a non-null pointer to a null
  // value, so the check distinguishes "no arguments" from "null arguments".
  flutter::MethodCall<EncodableValue> call("listen", nullptr);
  std::unique_ptr<std::vector<uint8_t>> encoded = codec.EncodeMethodCall(call);
  ASSERT_NE(encoded, nullptr);
  EXPECT_EQ(*encoded, Bytes(kListenCall));

  std::unique_ptr<flutter::MethodCall<EncodableValue>> decoded =
      codec.DecodeMethodCall(kListenCall, sizeof(kListenCall));
  ASSERT_NE(decoded, nullptr);
  EXPECT_EQ(decoded->method_name(), "listen");
  ASSERT_NE(decoded->arguments(), nullptr);
  EXPECT_TRUE(decoded->arguments()->IsNull());
}

TEST(StandardCodecCannedBytes, NoActiveStreamErrorEnvelope) {
  // An error envelope with a code and a message and no details argument; it must match the canned
  // bytes exactly.
  std::unique_ptr<std::vector<uint8_t>> encoded =
      StandardMethodCodec::GetInstance().EncodeErrorEnvelope(
          "error", "No active stream to cancel");
  ASSERT_NE(encoded, nullptr);
  EXPECT_EQ(*encoded, Bytes(kNoActiveStreamEnvelope));
}

}  // namespace
