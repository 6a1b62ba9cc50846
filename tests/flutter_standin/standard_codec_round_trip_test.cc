// Every type of the standard format: the leading bytes and the size that the
// rules give, and decoding back to the same value and alternative.

#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "flutter/encodable_value.h"
#include "flutter/standard_message_codec.h"
#include "gtest/gtest.h"

namespace {

using flutter::EncodableList;
using flutter::EncodableMap;
using flutter::EncodableValue;
using flutter::StandardMessageCodec;

// size is the whole encoded length. head is checked only for its own length, so long values list
// just their type byte, size prefix and first payload byte.
struct EncodingCase {
  std::string name;
  EncodableValue value;
  // The first bytes of the message; for short values the whole message.
  std::vector<uint8_t> head;
  size_t size;
};

// Lengths are chosen at the size-prefix boundaries. 253 fits one byte. 254 takes 0xFE and then two
// little-endian bytes, so the head is 07 FE FE 00. 0x10000 takes 0xFF and four bytes.
EncodableValue StringOfLength(size_t length) {
  return EncodableValue(std::string(length, 'x'));
}

// Keys run from 0 to size - 1, each mapped to null. Each entry is 5 bytes of int32 key plus 1 byte
// of null, hence 4 + 6 * 254 for the map of 254.
EncodableValue Int32MapOfSize(int32_t size) {
  EncodableMap map;
  for (int32_t key = 0; key < size; ++key) {
    map[EncodableValue(key)] = EncodableValue();
  }
  return EncodableValue(map);
}

// Worked cases: int32 -2 is two's complement little-endian, FE FF FF FF. Float64 1.0 puts its type
// byte at offset 0 and pads 7 zeros to offset 8, then 0x3FF0000000000000 little-endian, 16 bytes
// in all. The int32 list of 0x10000 takes 1 + 5 size bytes, pads 2 to offset 8, then 4 * 0x10000
// bytes.
std::vector<EncodingCase> EncodingCases() {
  return {
      {"null", EncodableValue(), {0x00}, 1},
      {"true", EncodableValue(true), {0x01}, 1},
      {"false", EncodableValue(false), {0x02}, 1},
      {"int32 -2",
       EncodableValue(int32_t{-2}),
       {0x03, 0xFE, 0xFF, 0xFF, 0xFF},
       5},
      {"int32 min",
       EncodableValue(std::numeric_limits<int32_t>::min()),
       {0x03, 0x00, 0x00, 0x00, 0x80},
       5},
      {"int64 small value stays int64",
       EncodableValue(int64_t{1}),
       {0x04, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00},
       9},
      {"int64 byte order",
       EncodableValue(int64_t{0x0102030405060708}),
       {0x04, 0x08, 0x07, 0x06, 0x05, 0x04, 0x03, 0x02, 0x01},
       9},
      {"float64 aligned to 8",
       EncodableValue(1.0),
       {0x06, 0, 0, 0, 0, 0, 0, 0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xF0,
        0x3F},
       16},
      {"float64 -infinity",
       EncodableValue(-std::numeric_limits<double>::infinity()),
       {0x06, 0, 0, 0, 0, 0, 0, 0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xF0,
        0xFF},
       16},
      {"empty string", EncodableValue(std::string()), {0x07, 0x00}, 2},
      {"UTF-8 string counts bytes",
       EncodableValue("\xC3\xA9"),
       {0x07, 0x02, 0xC3, 0xA9},
       4},
      {"string 253", StringOfLength(253), {0x07, 0xFD, 'x'}, 2 + 253},
      {"string 254",
       StringOfLength(254),
       {0x07, 0xFE, 0xFE, 0x00, 'x'},
       4 + 254},
      {"string 255",
       StringOfLength(255),
       {0x07, 0xFE, 0xFF, 0x00, 'x'},
       4 + 255},
      {"string 0xFFFF",
       StringOfLength(0xFFFF),
       {0x07, 0xFE, 0xFF, 0xFF, 'x'},
       4 + 0xFFFF},
      {"string 0x10000",
       StringOfLength(0x10000),
       {0x07, 0xFF, 0x00, 0x00, 0x01, 0x00, 'x'},
       6 + 0x10000},
      {"byte list",
       EncodableValue(std::vector<uint8_t>{1, 2, 0xFF}),
       {0x08, 0x03, 0x01, 0x02, 0xFF},
       5},
      {"byte list 254",
       EncodableValue(std::vector<uint8_t>(254, 7)),
       {0x08, 0xFE, 0xFE, 0x00, 0x07},
       4 + 254},
      {"int32 list aligned to 4",
       EncodableValue(std::vector<int32_t>{1, -1}),
       {0x09, 0x02, 0, 0, 0x01, 0x00, 0x00, 0x00, 0xFF, 0xFF, 0xFF, 0xFF},
       12},
      {"int32 list 0x10000, padding after a long size",
       EncodableValue(std::vector<int32_t>(0x10000, 2)),
       {0x09, 0xFF, 0x00, 0x00, 0x01, 0x00, 0, 0, 0x02, 0x00, 0x00, 0x00},
       8 + 4 * 0x10000},
      {"int64 list aligned to 8",
       EncodableValue(std::vector<int64_t>{5}),
       {0x0A, 0x01, 0, 0, 0, 0, 0, 0, 0x05, 0, 0, 0, 0, 0, 0, 0},
       16},
      {"float64 list aligned to 8",
       EncodableValue(std::vector<double>{0.5}),
       {0x0B, 0x01, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xE0, 0x3F},
       16},
      {"float32 list aligned to 4",
       EncodableValue(std::vector<float>{1.0f, -2.5f}),
       {0x0E, 0x02, 0, 0, 0x00, 0x00, 0x80, 0x3F, 0x00, 0x00, 0x20, 0xC0},
       12},
      {"empty float32 list still padded",
       EncodableValue(std::vector<float>{}),
       {0x0E, 0x00, 0, 0},
       4},
      {"empty list", EncodableValue(EncodableList{}), {0x0C, 0x00}, 2},
      {"mixed list",
       EncodableValue(EncodableList{EncodableValue(), EncodableValue(true),
                                    EncodableValue("a")}),
       {0x0C, 0x03, 0x00, 0x01, 0x07, 0x01, 'a'},
       7},
      {"list of 254",
       EncodableValue(EncodableList(254)),
       {0x0C, 0xFE, 0xFE, 0x00, 0x00},
       4 + 254},
      {"nested list",
       EncodableValue(EncodableList{EncodableValue(EncodableList{})}),
       {0x0C, 0x01, 0x0C, 0x00},
       4},
      {"empty map", EncodableValue(EncodableMap{}), {0x0D, 0x00}, 2},
      {"map keyed by int32",
       EncodableValue(EncodableMap{
           {EncodableValue(int32_t{1}), EncodableValue(EncodableList{})}}),
       {0x0D, 0x01, 0x03, 0x01, 0x00, 0x00, 0x00, 0x0C, 0x00},
       9},
      {"map 254",
       Int32MapOfSize(254),
       {0x0D, 0xFE, 0xFE, 0x00, 0x03, 0x00, 0x00, 0x00, 0x00, 0x00},
       4 + 6 * 254},
  };
}

TEST(StandardCodecRoundTrip, EveryTypeEncodesByTheRulesAndDecodesBack) {
  const StandardMessageCodec& codec = StandardMessageCodec::GetInstance();
  // Each case is traced so that a failure names the case that failed.
  for (const EncodingCase& c : EncodingCases()) {
    SCOPED_TRACE(c.name);
    std::unique_ptr<std::vector<uint8_t>> encoded =
        codec.EncodeMessage(c.value);
    ASSERT_NE(encoded, nullptr);
    // The size is asserted before head is sliced, so a short encoding fails here rather than being
    // read past its end.
    ASSERT_EQ(encoded->size(), c.size);
    EXPECT_EQ(std::vector<uint8_t>(encoded->begin(),
                                   encoded->begin() + c.head.size()),
              c.head);

    std::unique_ptr<EncodableValue> decoded = codec.DecodeMessage(*encoded);
    ASSERT_NE(decoded, nullptr);
    // Checked apart from equality, so a value that decodes into another alternative, such as int64
    // 1 read back as int32, reports its own failure.
    EXPECT_EQ(decoded->index(), c.value.index());
    EXPECT_EQ(*decoded, c.value);
  }
}

// A string of a chosen length ahead of the value moves the value to every
// offset modulo 8, so that padding is needed in every amount from 0 to 7.
struct AlignedCase {
  const char* name;
  EncodableValue value;
  // 4 or 8: the payload starts at the next multiple of this, counted from the start of the
  // message.
  size_t alignment;
  // Bytes between the type byte and the padding: the element count, if any.
  size_t count_bytes;
  size_t payload_size;
};

// Worked example: float64 after a string of 0 has its type at 4, padding starts at 5 and the
// payload at 8, so there are 3 zero bytes. After a string of 3 the type sits at 7 and the payload
// at 8 with no padding. An int32 list after a string of 0 pads 6 to 8.
TEST(StandardCodecRoundTrip, AlignmentCountsFromTheStartOfTheMessage) {
  const AlignedCase cases[] = {
      {"float64", EncodableValue(-3.25), 8, 0, 8},
      {"int32 list", EncodableValue(std::vector<int32_t>{7, -7}), 4, 1, 8},
      {"int64 list", EncodableValue(std::vector<int64_t>{-9}), 8, 1, 8},
      {"float64 list", EncodableValue(std::vector<double>{0.25, 4.0}), 8, 1,
       16},
      {"float32 list", EncodableValue(std::vector<float>{0.75f}), 4, 1, 4},
  };
  const StandardMessageCodec& codec = StandardMessageCodec::GetInstance();
  for (const AlignedCase& c : cases) {
    for (size_t prefix = 0; prefix < 8; ++prefix) {
      SCOPED_TRACE(std::string(c.name) + " after a string of " +
                   std::to_string(prefix));
      const EncodableValue message(
          EncodableList{StringOfLength(prefix), c.value});
      std::unique_ptr<std::vector<uint8_t>> encoded =
          codec.EncodeMessage(message);
      ASSERT_NE(encoded, nullptr);

      // List type and count, string type and length, the string.
      const size_t type_at = 2 + 2 + prefix;
      const size_t padding_at = type_at + 1 + c.count_bytes;
      // Rounds padding_at up to the next multiple of alignment; for example (5 + 7) / 8 * 8 = 8.
      const size_t payload_at =
          (padding_at + c.alignment - 1) / c.alignment * c.alignment;
      // The exact size proves that the payload follows the padding directly and that nothing comes
      // after it.
      ASSERT_EQ(encoded->size(), payload_at + c.payload_size);
      for (size_t i = padding_at; i < payload_at; ++i) {
        EXPECT_EQ((*encoded)[i], 0) << "padding byte " << i;
      }

      std::unique_ptr<EncodableValue> decoded = codec.DecodeMessage(*encoded);
      ASSERT_NE(decoded, nullptr);
      EXPECT_EQ(*decoded, message);
    }
  }
}

TEST(StandardCodecRoundTrip, LargeIntegerDecodesToItsText) {
  // Type 5 carries the number as hexadecimal text; no integer alternative can
  // hold it, so the text is the value.
  const uint8_t message[] = {0x05, 0x03, '1', 'f', 'f'};
  // The text "1ff" comes back as a string value, not parsed into a number.
  std::unique_ptr<EncodableValue> decoded =
      StandardMessageCodec::GetInstance().DecodeMessage(message,
                                                        sizeof(message));
  ASSERT_NE(decoded, nullptr);
  EXPECT_EQ(*decoded, EncodableValue("1ff"));
}

TEST(StandardCodecRoundTrip, CustomValueWithoutItsSerializerIsNotEncoded) {
  // Nested in a list, the custom value still makes the whole encode return nullptr, not a partial
  // message.
  const EncodableValue value(EncodableList{
      EncodableValue(flutter::CustomEncodableValue(std::string("opaque")))});
  EXPECT_EQ(StandardMessageCodec::GetInstance().EncodeMessage(value), nullptr);
}

}  // namespace
