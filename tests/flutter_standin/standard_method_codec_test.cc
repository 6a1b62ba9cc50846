// Method calls, envelopes, the per-serializer instances, and a serializer
// that adds an application type.

#include "flutter/standard_method_codec.h"

#include <any>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <typeinfo>
#include <vector>

#include "flutter/byte_streams.h"
#include "flutter/encodable_value.h"
#include "flutter/method_call.h"
#include "flutter/standard_codec_serializer.h"
#include "flutter/standard_message_codec.h"
#include "gtest/gtest.h"
#include "tools/seams/recording_result.h"

namespace {

using flutter::CustomEncodableValue;
using flutter::EncodableList;
using flutter::EncodableMap;
using flutter::EncodableValue;
using flutter::MethodCall;
using flutter::StandardCodecSerializer;
using flutter::StandardMessageCodec;
using flutter::StandardMethodCodec;

using seams::RecordingResult;
using Outcome = RecordingResult::Outcome;
using Kind = RecordingResult::Kind;

// Each case feeds raw reply bytes to the shared codec and checks the outcome the RecordingResult
// saw. The first byte picks the envelope: 0x00 is success, followed by one value; 0x01 is error,
// followed by code, message, details and an optional stack trace. Bytes left after the fields the
// codec reads do not turn a success into a failure.
TEST(StandardMethodCodec, ResponseEnvelopesReachTheResultOnce) {
  struct Case {
    const char* name;
    std::vector<uint8_t> response;
    Outcome expected;
  };
  // Values use type byte, then payload: 0x00 is null, 0x01 true, 0x03 an int32 in four
  // little-endian bytes, 0x07 a string with a length byte before its characters. For example
  // {0x00, 0x03, 0x07, 0, 0, 0} is success carrying int32 7.
  const Case cases[] = {
      // The caller tells an empty reply from an envelope; the codec reads
      // it leniently, its type byte past the end as 0.
      {"empty response", {}, {Kind::kSuccess, std::nullopt, "", ""}},
      {"success with a trailing byte",
       {0x00, 0x01, 0x00},
       {Kind::kSuccess, EncodableValue(true), "", ""}},
      {"success, null result",
       {0x00, 0x00},
       {Kind::kSuccess, std::nullopt, "", ""}},
      {"success, int32 result",
       {0x00, 0x03, 0x07, 0x00, 0x00, 0x00},
       {Kind::kSuccess, EncodableValue(int32_t{7}), "", ""}},
      {"error with details",
       {0x01, 0x07, 0x01, 'c', 0x07, 0x01, 'm', 0x01},
       {Kind::kError, EncodableValue(true), "c", "m"}},
      {"error, null message, null details",
       {0x01, 0x07, 0x01, 'c', 0x00, 0x00},
       {Kind::kError, std::nullopt, "c", ""}},
      {"error with a stack trace",
       {0x01, 0x07, 0x01, 'c', 0x07, 0x01, 'm', 0x00, 0x07, 0x02, 's', 't'},
       {Kind::kError, std::nullopt, "c", "m"}},
      {"error with a null stack trace",
       {0x01, 0x07, 0x01, 'c', 0x07, 0x01, 'm', 0x00, 0x00},
       {Kind::kError, std::nullopt, "c", "m"}},
      {"error with a stack trace that is not a string",
       {0x01, 0x07, 0x01, 'c', 0x00, 0x00, 0x01},
       {Kind::kError, std::nullopt, "c", ""}},
      {"error with a byte after the stack trace",
       {0x01, 0x07, 0x01, 'c', 0x00, 0x00, 0x00, 0x00},
       {Kind::kError, std::nullopt, "c", ""}},
  };
  const StandardMethodCodec& codec = StandardMethodCodec::GetInstance();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RecordingResult result;
    // The call returns true for every case here, including the empty reply and the malformed stack
    // traces.
    EXPECT_TRUE(codec.DecodeAndProcessResponseEnvelope(
        c.response.data(), c.response.size(), &result));
    // Comparing with a one-element vector checks that the result was called exactly once, not only
    // that the last call matched.
    EXPECT_EQ(result.outcomes(), std::vector<Outcome>{c.expected});
  }
}

// The SDK's codec grows the envelope by appending to an empty vector; a
// stand-in that reserved room up front would flatter every benchmark.
TEST(StandardMethodCodec, EnvelopesGrowFromAnEmptyVector) {
  const StandardMethodCodec& codec = StandardMethodCodec::GetInstance();
  const std::unique_ptr<std::vector<uint8_t>> success =
      codec.EncodeSuccessEnvelope();
  const std::unique_ptr<std::vector<uint8_t>> error =
      codec.EncodeErrorEnvelope("e");
  ASSERT_NE(success, nullptr);
  ASSERT_NE(error, nullptr);
  // Both envelopes are only a few bytes long, so a capacity below 16 shows no room was reserved
  // ahead of the writes.
  EXPECT_LT(success->capacity(), 16u);
  EXPECT_LT(error->capacity(), 16u);
}

// An empty message is written as a null value (0x00), not as a string of length zero (0x07 0x00);
// the details still follow it.
TEST(StandardMethodCodec, ErrorEnvelopeWritesAnEmptyMessageAsNull) {
  const EncodableValue details(int32_t{2});
  std::unique_ptr<std::vector<uint8_t>> encoded =
      StandardMethodCodec::GetInstance().EncodeErrorEnvelope("c", "", &details);
  ASSERT_NE(encoded, nullptr);
  const std::vector<uint8_t> expected = {
      0x01,                   // error envelope
      0x07, 0x01, 'c',        // code
      0x00,                   // message: null
      0x03, 0x02, 0,   0, 0,  // details: int32 2
  };
  EXPECT_EQ(*encoded, expected);
}

// The map holds a double and an int64 list, so the round trip covers nested values. EncodableValue
// equality compares them element by element.
TEST(StandardMethodCodec, MethodCallWithArgumentsRoundTrips) {
  const StandardMethodCodec& codec = StandardMethodCodec::GetInstance();
  const EncodableValue arguments(EncodableMap{
      {EncodableValue("rate"), EncodableValue(1.5)},
      {EncodableValue("ids"), EncodableValue(std::vector<int64_t>{1, 2})}});
  std::unique_ptr<std::vector<uint8_t>> encoded =
      codec.EncodeMethodCall(MethodCall<EncodableValue>(
          "configure", std::make_unique<EncodableValue>(arguments)));
  ASSERT_NE(encoded, nullptr);
  std::unique_ptr<MethodCall<EncodableValue>> decoded =
      codec.DecodeMethodCall(*encoded);
  ASSERT_NE(decoded, nullptr);
  EXPECT_EQ(decoded->method_name(), "configure");
  ASSERT_NE(decoded->arguments(), nullptr);
  EXPECT_EQ(*decoded->arguments(), arguments);
}

// An application type with no EncodableValue alternative of its own; it travels inside a
// CustomEncodableValue.
struct Point {
  int32_t x;
  int32_t y;
};

// Carries Point as type 128 followed by x and y.
class PointSerializer : public StandardCodecSerializer {
 public:
  // The standard codec has no type 128: the last test reads it as null.
  static constexpr uint8_t kPointType = 128;

  // Only a CustomEncodableValue holding a Point is written here; every other value goes to the
  // base. The expected bytes in the last test show the base calls back into this override for list
  // elements, so a Point inside a list is still written as type 128.
  void WriteValue(const EncodableValue& value,
                  flutter::ByteStreamWriter* stream) const override {
    const auto* custom = std::get_if<CustomEncodableValue>(&value);
    if (custom != nullptr && custom->type() == typeid(Point)) {
      // The typeid check above guarantees the held value is a Point, so the reference any_cast
      // cannot throw here.
      const Point& point =
          std::any_cast<const Point&>(static_cast<const std::any&>(*custom));
      stream->WriteByte(kPointType);
      // Int32s go out little-endian: x = -1 is FF FF FF FF and y = 258 is 02 01 00 00.
      stream->WriteInt32(point.x);
      stream->WriteInt32(point.y);
      return;
    }
    StandardCodecSerializer::WriteValue(value, stream);
  }

 protected:
  // The type byte has already been consumed when this runs. A braced initializer evaluates its
  // elements left to right, so x is read before y, matching the write order.
  EncodableValue ReadValueOfType(
      uint8_t type, flutter::ByteStreamReader* stream) const override {
    if (type == kPointType) {
      return EncodableValue(CustomEncodableValue(
          Point{stream->ReadInt32(), stream->ReadInt32()}));
    }
    // Every type other than 128 is read by the standard rules, which also handles the elements of
    // containers.
    return StandardCodecSerializer::ReadValueOfType(type, stream);
  }
};

// The wrapper's templates default to EncodableValue, as the SDK's do.
static_assert(std::is_same_v<MethodCall<>, MethodCall<EncodableValue>>);
static_assert(std::is_same_v<flutter::MethodResult<>,
                             flutter::MethodResult<EncodableValue>>);

// Instances are cached per serializer. The no-argument form is the same instance as the standard
// serializer's, and two calls with one serializer give one codec. The message codec follows the
// same rule.
TEST(StandardMethodCodec, OneInstancePerSerializer) {
  // Static, so its address stays the same and valid for the whole run, since instances are told
  // apart by serializer.
  static const PointSerializer point_serializer;
  const StandardCodecSerializer& standard =
      StandardCodecSerializer::GetInstance();

  EXPECT_EQ(&StandardMethodCodec::GetInstance(),
            &StandardMethodCodec::GetInstance(&standard));
  EXPECT_EQ(&StandardMethodCodec::GetInstance(&point_serializer),
            &StandardMethodCodec::GetInstance(&point_serializer));
  EXPECT_NE(&StandardMethodCodec::GetInstance(),
            &StandardMethodCodec::GetInstance(&point_serializer));

  EXPECT_EQ(&StandardMessageCodec::GetInstance(),
            &StandardMessageCodec::GetInstance(&standard));
  EXPECT_NE(&StandardMessageCodec::GetInstance(),
            &StandardMessageCodec::GetInstance(&point_serializer));
}

// A Point nested in a standard list must go out and come back through the custom serializer on
// both sides.
TEST(StandardMethodCodec, CustomSerializerCarriesItsTypeInsideStandardOnes) {
  static const PointSerializer point_serializer;
  const StandardMethodCodec& codec =
      StandardMethodCodec::GetInstance(&point_serializer);
  const EncodableValue result(
      EncodableList{EncodableValue(CustomEncodableValue(Point{-1, 258}))});

  std::unique_ptr<std::vector<uint8_t>> encoded =
      codec.EncodeSuccessEnvelope(&result);
  ASSERT_NE(encoded, nullptr);
  // 0x0C is a list, followed by its length 1; the element is a Point: its type byte, then two
  // int32s.
  const std::vector<uint8_t> expected = {
      0x00,                    // success envelope
      0x0C, 0x01,              // list of one
      0x80,                    // the point's type
      0xFF, 0xFF, 0xFF, 0xFF,  // x = -1
      0x02, 0x01, 0x00, 0x00,  // y = 258
  };
  EXPECT_EQ(*encoded, expected);

  RecordingResult decoded;
  ASSERT_TRUE(codec.DecodeAndProcessResponseEnvelope(
      encoded->data(), encoded->size(), &decoded));
  ASSERT_EQ(decoded.outcomes().size(), 1u);
  ASSERT_TRUE(decoded.outcomes()[0].value.has_value());
  const auto& list = std::get<EncodableList>(*decoded.outcomes()[0].value);
  ASSERT_EQ(list.size(), 1u);
  // CustomEncodableValue converts to const std::any&. The pointer form of any_cast returns null on
  // a type mismatch, which the ASSERT below catches.
  const std::any& any = std::get<CustomEncodableValue>(list[0]);
  const Point* point = std::any_cast<Point>(&any);
  ASSERT_NE(point, nullptr);
  EXPECT_EQ(point->x, -1);
  EXPECT_EQ(point->y, 258);

  // The standard codec knows no type 128: it reads as null, and the point's
  // bytes after it are trailing bytes.
  RecordingResult standard;
  // The same bytes through the standard codec still succeed. The element reads as null and the
  // eight point bytes are left unread.
  EXPECT_TRUE(
      StandardMethodCodec::GetInstance().DecodeAndProcessResponseEnvelope(
          encoded->data(), encoded->size(), &standard));
  const Outcome list_of_null{
      Kind::kSuccess, EncodableValue(EncodableList{EncodableValue()}), "", ""};
  EXPECT_EQ(standard.outcomes(), std::vector<Outcome>{list_of_null});
}

}  // namespace
