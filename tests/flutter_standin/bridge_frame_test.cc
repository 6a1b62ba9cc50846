// The bridge's framing and the reading of its port number.
#include "engine/bridge_frame.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/bridge.h"

namespace flutter_standin {
namespace {

// Turns a string literal into bytes, so the decode cases can be written as strings with escapes.
std::vector<uint8_t> Bytes(const std::string& text) {
  return std::vector<uint8_t>(text.begin(), text.end());
}

TEST(BridgeFrameTest, EncodesLengthKindAndSizedFields) {
  const std::string frame = EncodeFrame(
      Frame{FrameKind::kHostMessage, {"ch", std::string("\0x", 2)}});
  // A 4-byte little-endian body length, then one kind byte, then each field as a 4-byte length and
  // its bytes. Here the body is 1 + (4 + 2) + (4 + 2) = 13, and 17 bytes with the prefix.
  constexpr uint8_t kExpected[] = {
      13,  0, 0, 0,            // body length
      'M',                     // kind
      2,   0, 0, 0, 'c', 'h',  // field "ch"
      2,   0, 0, 0, 0,   'x',  // field "\0x": bytes, not a C string
  };
  static_assert(sizeof(kExpected) == 17);
  EXPECT_EQ(frame, std::string(reinterpret_cast<const char*>(kExpected),
                               sizeof(kExpected)));

  // DecodeFrameBody takes only the body, so this skips the 4-byte length prefix.
  const std::optional<Frame> decoded = DecodeFrameBody(
      reinterpret_cast<const uint8_t*>(frame.data()) + 4, frame.size() - 4);
  ASSERT_TRUE(decoded.has_value());
  EXPECT_EQ(decoded->kind, FrameKind::kHostMessage);
  EXPECT_EQ(decoded->fields, (std::vector<std::string>{"ch", {"\0x", 2}}));
}

TEST(BridgeFrameTest, RefusesBodiesThatDoNotAddUp) {
  const struct {
    const char* name;
    std::string body;
  } kCases[] = {
      {"empty", ""},
      {"unknown kind", "Z"},
      {"length cut short", std::string("D\x01\x00\x00", 4)},
      {"field past the end", std::string("D\x05\x00\x00\x00"
                                         "abcd",
                                         9)},
      {"huge field length", std::string("D\xff\xff\xff\xff"
                                        "a",
                                        6)},
  };
  for (const auto& c : kCases) {
    const std::vector<uint8_t> body = Bytes(c.body);
    EXPECT_FALSE(DecodeFrameBody(body.data(), body.size()).has_value())
        << c.name;
  }
  // A kind byte with nothing after it is a whole frame with zero fields.
  const std::vector<uint8_t> no_fields = Bytes("C");
  ASSERT_TRUE(DecodeFrameBody(no_fields.data(), no_fields.size()));
  EXPECT_TRUE(DecodeFrameBody(no_fields.data(), 1)->fields.empty());
}

// Accepts only plain decimal from 1 to 65535. Zero, values out of range, an empty string, signs,
// spaces, hex and trailing characters are refused, and so is a null pointer.
TEST(BridgePortTest, TakesOnlyWholeDecimalPortNumbers) {
  const struct {
    const char* text;
    std::optional<unsigned short> port;
  } kCases[] = {
      {"1", 1},
      {"65535", 65535},
      {"8080", 8080},
      {"0", std::nullopt},
      {"65536", std::nullopt},
      {"123456", std::nullopt},
      {"", std::nullopt},
      {"80x", std::nullopt},
      {"-1", std::nullopt},
      {" 80", std::nullopt},
      {"0x50", std::nullopt},
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(ParsePort(c.text), c.port) << '"' << c.text << '"';
  }
  EXPECT_EQ(ParsePort(nullptr), std::nullopt);
}

}  // namespace
}  // namespace flutter_standin
