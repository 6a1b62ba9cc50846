// Decoding hostile or damaged bytes fails cleanly: a null result, no read
// outside the message (the sanitizer build checks that), no allocation sized
// by a lying length, no unbounded recursion.

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "flutter/encodable_value.h"
#include "flutter/standard_codec_serializer.h"
#include "flutter/standard_message_codec.h"
#include "flutter/standard_method_codec.h"
#include "gtest/gtest.h"
#include "largest_allocation.h"
#include "tests/support/recording_result.h"

namespace {

using flutter::EncodableList;
using flutter::EncodableMap;
using flutter::EncodableValue;
using flutter::StandardCodecSerializer;
using flutter::StandardMessageCodec;
using flutter::StandardMethodCodec;

// One value of every type, so that a cut falls inside each of them.
EncodableValue EveryType() {
  // The list also holds an empty list inside a map and a 300-byte string. A string that long may
  // take a longer size prefix than a short one, so the cuts also land inside that prefix.
  return EncodableValue(EncodableList{
      EncodableValue(),
      EncodableValue(true),
      EncodableValue(false),
      EncodableValue(int32_t{-5}),
      EncodableValue(int64_t{1} << 40),
      EncodableValue(2.5),
      EncodableValue(std::string(300, 's')),
      EncodableValue(std::vector<uint8_t>{1, 2, 3}),
      EncodableValue(std::vector<int32_t>{4, 5}),
      EncodableValue(std::vector<int64_t>{6}),
      EncodableValue(std::vector<double>{7.5}),
      EncodableValue(std::vector<float>{8.5f}),
      EncodableValue(
          EncodableMap{{EncodableValue("k"), EncodableValue(EncodableList{})}}),
  });
}

// Each cut is copied into a buffer of exactly its size, so that the sanitizer
// build catches a read past the end.
TEST(StandardCodecMalformed, EveryTruncationFails) {
  const StandardMessageCodec& message_codec =
      StandardMessageCodec::GetInstance();
  const StandardMethodCodec& method_codec = StandardMethodCodec::GetInstance();
  const EncodableValue value = EveryType();
  // The message itself, a method call carrying the value as its arguments, and a success and an
  // error envelope each carrying it. Every strict prefix of each must be rejected.
  const std::vector<uint8_t> message = *message_codec.EncodeMessage(value);
  const std::vector<uint8_t> call =
      *method_codec.EncodeMethodCall(flutter::MethodCall<EncodableValue>(
          "listen", std::make_unique<EncodableValue>(value)));
  const std::vector<uint8_t> success =
      *method_codec.EncodeSuccessEnvelope(&value);
  const std::vector<uint8_t> error =
      *method_codec.EncodeErrorEnvelope("code", "message", &value);

  // Cuts run from 0, the empty message, to size - 1, so every strict prefix is tried and the full
  // message never is.
  for (size_t cut = 0; cut < message.size(); ++cut) {
    const std::vector<uint8_t> part(message.begin(), message.begin() + cut);
    EXPECT_EQ(message_codec.DecodeMessage(part), nullptr) << "cut " << cut;
  }
  for (size_t cut = 0; cut < call.size(); ++cut) {
    const std::vector<uint8_t> part(call.begin(), call.begin() + cut);
    EXPECT_EQ(method_codec.DecodeMethodCall(part), nullptr) << "cut " << cut;
  }
  // An empty response is valid (the method is not implemented), so cuts
  // start at one byte.
  for (const std::vector<uint8_t>* envelope : {&success, &error}) {
    for (size_t cut = 1; cut < envelope->size(); ++cut) {
      const std::vector<uint8_t> part(envelope->begin(),
                                      envelope->begin() + cut);
      // RecordingResult keeps each outcome delivered to it. An empty record shows that a failed
      // decode called neither success nor error.
      ostrel::test::RecordingResult result;
      EXPECT_FALSE(method_codec.DecodeAndProcessResponseEnvelope(
          part.data(), part.size(), &result))
          << "cut " << cut;
      EXPECT_TRUE(result.outcomes().empty());
    }
  }
}

struct MalformedCase {
  const char* name;
  std::vector<uint8_t> bytes;
};

TEST(StandardCodecMalformed, LyingSizesUnknownTypesAndTrailingBytesFail) {
  // Each case is either one value that is damaged or one valid value followed by an extra byte. An
  // extra byte after the value must also fail the decode.
  const MalformedCase cases[] = {
      {"string claims 2^32 - 1 bytes",
       {0x07, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 'a', 'b', 'c'}},
      {"string claims one byte more than there is", {0x07, 0x03, 'a', 'b'}},
      {"16-bit size cut short", {0x07, 0xFE, 0x01}},
      {"32-bit size cut short", {0x07, 0xFF, 0x01, 0x00, 0x00}},
      {"large integer claims too much", {0x05, 0x10, '1'}},
      {"byte list claims 0xFFFF", {0x08, 0xFE, 0xFF, 0xFF, 0x01}},
      {"int32 list claims 2^32 - 1",
       {0x09, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 1, 0, 0, 0}},
      {"int64 list claims two, holds one",
       {0x0A, 0x02, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0}},
      {"float64 list padding cut short", {0x0B, 0x01, 0, 0}},
      {"float32 list claims 2^30",
       {0x0E, 0xFF, 0x00, 0x00, 0x00, 0x40, 0, 0, 0, 0, 0, 0}},
      {"list claims 2^32 - 1 elements",
       {0x0C, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00}},
      {"list claims more elements than bytes", {0x0C, 0x03, 0x00, 0x00}},
      {"map claims 0x10000 entries",
       {0x0D, 0xFF, 0x00, 0x00, 0x01, 0x00, 0x00}},
      {"map entry without value", {0x0D, 0x01, 0x00}},
      {"float64 without payload", {0x06, 0, 0, 0, 0, 0, 0, 0}},
      {"int32 cut short", {0x03, 0x01, 0x02}},
      {"type 15", {0x0F}},
      {"type 127", {0x7F, 0x00}},
      {"custom type 128 unknown to the standard serializer", {0x80, 0x00}},
      {"type 255", {0xFF}},
      {"unknown type inside a list", {0x0C, 0x01, 0x10}},
      {"trailing byte after a value", {0x00, 0x00}},
      {"empty message", {}},
  };
  const StandardMessageCodec& codec = StandardMessageCodec::GetInstance();
  for (const MalformedCase& c : cases) {
    // Zeroed before every case, so the bound below applies to this decode alone and not to earlier
    // cases.
    g_largest_allocation = 0;
    EXPECT_EQ(codec.DecodeMessage(c.bytes), nullptr) << c.name;
    // A decoder that sized its buffer by the claimed length would go far past 4096 bytes on the
    // lying cases. The first case alone would ask for about 4 GiB.
    EXPECT_LT(g_largest_allocation.load(), 4096u) << c.name;
  }
}

// n lists, one inside the other, around a null: the null sits at level n + 1.
std::vector<uint8_t> NestedLists(int lists) {
  // Each list adds two bytes, and one byte closes the sequence, so NestedLists(3) is 7 bytes.
  std::vector<uint8_t> bytes;
  for (int i = 0; i < lists; ++i) {
    bytes.push_back(0x0C);
    bytes.push_back(0x01);
  }
  bytes.push_back(0x00);
  return bytes;
}

// Each map has one entry whose key is a null and whose value is the next level. That makes three
// bytes per level plus the final null, so NestedMaps(2) is 7 bytes and the last null is the
// innermost value.
std::vector<uint8_t> NestedMaps(int maps) {
  std::vector<uint8_t> bytes;
  for (int i = 0; i < maps; ++i) {
    bytes.push_back(0x0D);
    bytes.push_back(0x01);
    bytes.push_back(0x00);  // key: null
  }
  bytes.push_back(0x00);
  return bytes;
}

TEST(StandardCodecMalformed, NestingDeeperThanTheLimitFails) {
  // With the null at level n + 1, NestedLists(kLimit - 1) puts it exactly at the limit and must
  // decode. NestedLists(kLimit) puts it one level past and must fail.
  constexpr int kLimit = StandardCodecSerializer::kMaxNestingDepth;
  struct DepthCase {
    const char* name;
    std::vector<uint8_t> bytes;
    bool decodes;
  };
  const DepthCase cases[] = {
      {"lists up to the limit", NestedLists(kLimit - 1), true},
      {"lists one level past the limit", NestedLists(kLimit), false},
      {"maps up to the limit", NestedMaps(kLimit - 1), true},
      {"maps one level past the limit", NestedMaps(kLimit), false},
      // Deep enough to overflow the stack of a decoder without a bound.
      {"a million lists", NestedLists(1000000), false},
  };
  const StandardMessageCodec& codec = StandardMessageCodec::GetInstance();
  for (const DepthCase& c : cases) {
    // Only whether a result exists is compared, so the cases within the limit are checked for
    // success and not for content.
    EXPECT_EQ(codec.DecodeMessage(c.bytes) != nullptr, c.decodes) << c.name;
  }
}

TEST(StandardCodecMalformed, MethodCallsAndEnvelopesOfTheWrongShapeFail) {
  const StandardMethodCodec& codec = StandardMethodCodec::GetInstance();
  // Each input is an encoded method call whose name or framing is wrong. Each must yield a null
  // call.
  const MalformedCase calls[] = {
      {"method name is not a string", {0x03, 1, 0, 0, 0, 0x00}},
      {"method name without arguments", {0x07, 0x01, 'x'}},
      {"trailing byte after the arguments", {0x07, 0x01, 'x', 0x00, 0x00}},
  };
  for (const MalformedCase& c : calls) {
    EXPECT_EQ(codec.DecodeMethodCall(c.bytes), nullptr) << c.name;
  }
  const MalformedCase envelopes[] = {
      {"unknown envelope byte", {0x02, 0x00}},
      {"success with trailing byte", {0x00, 0x00, 0x00}},
      {"error code is not a string", {0x01, 0x00, 0x00, 0x00}},
      {"error message is not a string", {0x01, 0x07, 0x01, 'e', 0x01, 0x00}},
      {"stack trace is not a string",
       {0x01, 0x07, 0x01, 'e', 0x00, 0x00, 0x01}},
      {"byte after the stack trace",
       {0x01, 0x07, 0x01, 'e', 0x00, 0x00, 0x00, 0x00}},
  };
  // Each envelope must make the decode return false and must deliver no outcome to the result, as
  // with the truncated envelopes above.
  for (const MalformedCase& c : envelopes) {
    ostrel::test::RecordingResult result;
    EXPECT_FALSE(codec.DecodeAndProcessResponseEnvelope(
        c.bytes.data(), c.bytes.size(), &result))
        << c.name;
    EXPECT_TRUE(result.outcomes().empty()) << c.name;
  }
}

}  // namespace
