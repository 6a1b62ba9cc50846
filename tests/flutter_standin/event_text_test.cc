// The lines that the view lists for the host's messages.
#include "engine/event_text.h"

#include <flutter/encodable_value.h>
#include <flutter/standard_method_codec.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace flutter_standin {
namespace {

using flutter::EncodableMap;
using flutter::EncodableValue;

// The vector's size goes through as is, so the empty vector of the end of stream case reaches the
// describer with a size of zero and must come out as "end of stream".
std::string Describe(const std::vector<uint8_t>& bytes) {
  return DescribeHostMessage(bytes.data(), bytes.size());
}

// Builds the bytes that a sink's Success would send, so each case is read as a real host message;
// the result is dereferenced, so only values the codec can encode belong here.
std::vector<uint8_t> Success(const EncodableValue& value) {
  return *flutter::StandardMethodCodec::GetInstance().EncodeSuccessEnvelope(
      &value);
}

// Only the full key sets with the expected types get the short form, with the axis value at three
// decimals (0.5 becomes 0.500); a missing value or a number where action should be a string falls
// back to the written-out map, keys in map order.
TEST(EventTextTest, ShortensTheTwoEventShapesAndWritesOutTheRest) {
  const struct {
    const char* name;
    std::vector<uint8_t> message;
    std::string line;
  } kCases[] = {
      {"axis",
       Success(EncodableMap{{"axisId", 11},
                            {"deviceId", 0},
                            {"method", "onAxisEvent"},
                            {"value", 0.5}}),
       "onAxisEvent dev 0 axis 11 value 0.500"},
      {"axis, 64-bit device",
       Success(EncodableMap{{"axisId", 1},
                            {"deviceId", int64_t{5000000000}},
                            {"method", "onAxisEvent"},
                            {"value", -1.0}}),
       "onAxisEvent dev 5000000000 axis 1 value -1.000"},
      {"button",
       Success(EncodableMap{{"action", "up"},
                            {"deviceId", 3},
                            {"keyCode", 96},
                            {"method", "onButtonEvent"}}),
       "onButtonEvent dev 3 key 96 up"},
      {"axis without value",
       Success(EncodableMap{
           {"axisId", 11}, {"deviceId", 0}, {"method", "onAxisEvent"}}),
       "{\"axisId\": 11, \"deviceId\": 0, \"method\": \"onAxisEvent\"}"},
      {"button with a number for action",
       Success(EncodableMap{{"action", 1},
                            {"deviceId", 3},
                            {"keyCode", 96},
                            {"method", "onButtonEvent"}}),
       "{\"action\": 1, \"deviceId\": 3, \"keyCode\": 96, "
       "\"method\": \"onButtonEvent\"}"},
      {"null", Success(EncodableValue()), "null"},
      {"error",
       *flutter::StandardMethodCodec::GetInstance().EncodeErrorEnvelope("bad",
                                                                        "news"),
       "error bad: news"},
      {"end of stream", {}, "end of stream"},
      {"not an envelope", {0x02, 0x00}, "<2 bytes, not an envelope>"},
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(Describe(c.message), c.line) << c.name;
  }
}

TEST(EventTextTest, CutsLongLinesBetweenCharacters) {
  // "é" is two bytes; 60 of them cannot all fit.
  std::string text;
  for (int i = 0; i < 60; ++i) text += "\xC3\xA9";
  const std::string line = Describe(Success(EncodableValue(text)));
  // The line must fit the limit and still hold the opening quote and the three dots, hence at
  // least four bytes.
  ASSERT_LE(line.size(), kMaxEventTextLength);
  ASSERT_GE(line.size(), 4u);
  EXPECT_EQ(line.substr(line.size() - 3), "...");
  EXPECT_EQ(line[0], '"');
  // Only whole two-byte sequences before the dots.
  const std::string kept = line.substr(1, line.size() - 4);
  EXPECT_EQ(kept.size() % 2, 0u);
  EXPECT_EQ(kept, text.substr(0, kept.size()));
}

}  // namespace
}  // namespace flutter_standin
