// Decoding hostile or damaged bytes is lenient, as the SDK's codec is: bytes
// missing at the end read as zeros with the invalid-read line, unknown type
// bytes read as null, bytes after a value are ignored. What stays strict is
// what protects memory: no read outside the message (the sanitizer build
// checks that), no allocation sized by a lying length, no unbounded
// recursion.

#include <flutter_standin_codec.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "flutter/encodable_value.h"
#include "flutter/standard_codec_serializer.h"
#include "flutter/standard_message_codec.h"
#include "flutter/standard_method_codec.h"
#include "gtest/gtest.h"
#include "largest_allocation.h"
#include "tools/seams/recording_result.h"

namespace {

using flutter::EncodableList;
using flutter::EncodableMap;
using flutter::EncodableValue;
using flutter::StandardCodecSerializer;
using flutter::StandardMessageCodec;
using flutter::StandardMethodCodec;

constexpr char kInvalidRead[] =
    "Invalid read in StandardCodecByteStreamReader\n";

// How often the invalid-read line occurs in `text`.
int InvalidReads(const std::string& text) {
  int count = 0;
  for (size_t at = text.find(kInvalidRead); at != std::string::npos;
       at = text.find(kInvalidRead, at + 1)) {
    ++count;
  }
  return count;
}

// One value of every type, so that a cut falls inside each of them.
EncodableValue EveryType() {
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
// build catches a read past the end. Every cut leaves some read short, which
// says so once or more, and asks for no memory beyond what the bytes hold.
// (Cut to nothing, the message is empty, which reads nothing: see below.)
TEST(StandardCodecMalformed, EveryTruncationDecodesAndReportsItsShortRead) {
  const StandardMessageCodec& codec = StandardMessageCodec::GetInstance();
  const std::vector<uint8_t> message = *codec.EncodeMessage(EveryType());
  for (size_t cut = 1; cut < message.size(); ++cut) {
    SCOPED_TRACE("cut " + std::to_string(cut));
    const std::unique_ptr<uint8_t[]> part(new uint8_t[cut]);
    std::copy(message.begin(), message.begin() + cut, part.get());
    g_largest_allocation = 0;
    testing::internal::CaptureStderr();
    const std::unique_ptr<EncodableValue> decoded =
        codec.DecodeMessage(part.get(), cut);
    const std::string log = testing::internal::GetCapturedStderr();
    ASSERT_NE(decoded, nullptr);
    EXPECT_GE(InvalidReads(log), 1) << log;
    EXPECT_LT(g_largest_allocation.load(), 4096u);
  }
}

struct LenientCase {
  const char* name;
  std::vector<uint8_t> bytes;
  EncodableValue expected;
  int invalid_reads;
};

TEST(StandardCodecMalformed, DamagedMessagesDecodeLeniently) {
  const LenientCase cases[] = {
      // Null without reading a byte: no invalid-read line.
      {"empty message", {}, EncodableValue(), 0},
      {"trailing byte after a value", {0x01, 0x00}, EncodableValue(true), 0},
      {"type 15", {0x0F}, EncodableValue(), 0},
      {"type 127, then an int32 left unread",
       {0x7F, 0x03, 1, 0, 0, 0},
       EncodableValue(),
       0},
      {"custom type 128 unknown to the standard serializer",
       {0x80, 0x00},
       EncodableValue(),
       0},
      // Decoding goes on after an unknown type: the next byte is the next
      // element.
      {"unknown type inside a list",
       {0x0C, 0x02, 0x10, 0x01},
       EncodableValue(EncodableList{EncodableValue(), EncodableValue(true)}),
       0},
      {"a repeated map key keeps its first value",
       {0x0D, 0x02,                          // map of two entries
        0x07, 0x01, 'k', 0x03, 1, 0, 0, 0,   // "k": 1
        0x07, 0x01, 'k', 0x03, 2, 0, 0, 0},  // "k": 2
       EncodableValue(EncodableMap{{EncodableValue("k"), EncodableValue(1)}}),
       0},
      {"int32 cut short reads as zero",
       {0x03, 0x01, 0x02},
       EncodableValue(int32_t{0}),
       1},
      {"float64 without payload",
       {0x06, 0, 0, 0, 0, 0, 0, 0},
       EncodableValue(0.0),
       1},
      // The size reads as zero; the byte it did not take is trailing.
      {"16-bit size cut short", {0x07, 0xFE, 0x01}, EncodableValue(""), 1},
      // A size larger than the bytes left allocates nothing and reads as
      // null, with one line however large it claims to be.
      {"string claims 2^32 - 1 bytes",
       {0x07, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 'a', 'b', 'c'},
       EncodableValue(),
       1},
      {"string claims one byte more than there is",
       {0x07, 0x03, 'a', 'b'},
       EncodableValue(),
       1},
      {"large integer claims too much", {0x05, 0x10, '1'}, EncodableValue(), 1},
      {"byte list claims 0xFFFF",
       {0x08, 0xFE, 0xFF, 0xFF, 0x01},
       EncodableValue(),
       1},
      {"int32 list claims 2^32 - 1",
       {0x09, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 1, 0, 0, 0},
       EncodableValue(),
       1},
      {"int64 list claims two, holds one",
       {0x0A, 0x02, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0},
       EncodableValue(),
       1},
      {"float32 list claims 2^30",
       {0x0E, 0xFF, 0x00, 0x00, 0x00, 0x40, 0, 0, 0, 0, 0, 0},
       EncodableValue(),
       1},
      {"list claims 2^32 - 1 elements",
       {0x0C, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00},
       EncodableValue(),
       1},
      {"list claims more elements than bytes",
       {0x0C, 0x03, 0x00, 0x00},
       EncodableValue(),
       1},
      {"map claims 0x10000 entries",
       {0x0D, 0xFF, 0x00, 0x00, 0x01, 0x00, 0x00},
       EncodableValue(),
       1},
  };
  const StandardMessageCodec& codec = StandardMessageCodec::GetInstance();
  for (const LenientCase& c : cases) {
    SCOPED_TRACE(c.name);
    g_largest_allocation = 0;
    testing::internal::CaptureStderr();
    const std::unique_ptr<EncodableValue> decoded =
        codec.DecodeMessage(c.bytes.data(), c.bytes.size());
    const std::string log = testing::internal::GetCapturedStderr();
    ASSERT_NE(decoded, nullptr);
    EXPECT_EQ(*decoded, c.expected);
    EXPECT_EQ(InvalidReads(log), c.invalid_reads) << log;
    EXPECT_LT(g_largest_allocation.load(), 4096u);
  }
}

TEST(StandardCodecMalformed, DiagnosticsCanBeSilencedForFuzzing) {
  const std::vector<uint8_t> short_int32 = {0x03, 0x01};
  flutter_standin::SetCodecDiagnosticsEnabled(false);
  testing::internal::CaptureStderr();
  const std::unique_ptr<EncodableValue> decoded =
      StandardMessageCodec::GetInstance().DecodeMessage(short_int32);
  const std::string log = testing::internal::GetCapturedStderr();
  flutter_standin::SetCodecDiagnosticsEnabled(true);
  ASSERT_NE(decoded, nullptr);
  EXPECT_EQ(*decoded, EncodableValue(int32_t{0}));
  EXPECT_EQ(log, "");
}

// n lists, one inside the other, around `innermost`: it sits at level n + 1.
std::vector<uint8_t> NestedLists(int lists, uint8_t innermost) {
  std::vector<uint8_t> bytes;
  for (int i = 0; i < lists; ++i) {
    bytes.push_back(0x0C);
    bytes.push_back(0x01);
  }
  bytes.push_back(innermost);
  return bytes;
}

// Levels of single-element lists from the outside, and the value inside.
void Unwrap(const EncodableValue& value, int* lists,
            const EncodableValue** innermost) {
  *lists = 0;
  const EncodableValue* at = &value;
  while (const auto* list = std::get_if<EncodableList>(at)) {
    if (list->size() != 1) break;
    ++*lists;
    at = &(*list)[0];
  }
  *innermost = at;
}

// The null that stands for a value nested too deeply reads back as the same
// null, so a decoded message encodes and decodes to itself. Here a map's
// first key on the wire (an empty map) sorts after its second (lists past
// the limit), so on the way back it follows the null.
TEST(StandardCodecMalformed, WhatDecodedPastTheLimitDecodesAgainToItself) {
  constexpr int kLimit = StandardCodecSerializer::kMaxNestingDepth;
  std::vector<uint8_t> bytes = {0x0D, 0x02, 0x0D, 0x00, 0x01};
  const std::vector<uint8_t> deep_key = NestedLists(kLimit + 1, 0x01);
  bytes.insert(bytes.end(), deep_key.begin(), deep_key.end());
  bytes.push_back(0x01);
  const StandardMessageCodec& codec = StandardMessageCodec::GetInstance();
  testing::internal::CaptureStderr();
  const std::unique_ptr<EncodableValue> first = codec.DecodeMessage(bytes);
  ASSERT_NE(first, nullptr);
  const std::unique_ptr<std::vector<uint8_t>> encoded =
      codec.EncodeMessage(*first);
  const std::unique_ptr<EncodableValue> second = codec.DecodeMessage(*encoded);
  testing::internal::GetCapturedStderr();
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(*second, *first);
  EXPECT_EQ(std::get<flutter::EncodableMap>(*first).size(), 2u);
}

TEST(StandardCodecMalformed, ValuesDeeperThanTheLimitAreNotRead) {
  constexpr int kLimit = StandardCodecSerializer::kMaxNestingDepth;
  struct DepthCase {
    const char* name;
    std::vector<uint8_t> bytes;
    int lists;
    EncodableValue innermost;
  };
  const DepthCase cases[] = {
      {"true at the limit", NestedLists(kLimit - 1, 0x01), kLimit - 1,
       EncodableValue(true)},
      // A plain value nests nothing further, so it is read one level below
      // the deepest list.
      {"true one level past the limit", NestedLists(kLimit, 0x01), kLimit,
       EncodableValue(true)},
      {"a list one level past the limit", NestedLists(kLimit + 1, 0x01), kLimit,
       EncodableValue()},
      // Deep enough to overflow the stack of a decoder without a bound.
      {"a million lists", NestedLists(1000000, 0x01), kLimit, EncodableValue()},
  };
  const StandardMessageCodec& codec = StandardMessageCodec::GetInstance();
  for (const DepthCase& c : cases) {
    SCOPED_TRACE(c.name);
    testing::internal::CaptureStderr();
    const std::unique_ptr<EncodableValue> decoded =
        codec.DecodeMessage(c.bytes);
    const std::string log = testing::internal::GetCapturedStderr();
    ASSERT_NE(decoded, nullptr);
    int lists = 0;
    const EncodableValue* innermost = nullptr;
    Unwrap(*decoded, &lists, &innermost);
    EXPECT_EQ(lists, c.lists);
    EXPECT_EQ(*innermost, c.innermost);
    EXPECT_EQ(log.find("nested deeper") != std::string::npos,
              c.innermost.IsNull())
        << log;
  }
}

// A value too deep to read leaves no way to find where it ends, so the rest
// of the message must not be read as if it came after it: what decodes must
// encode to bytes that decode to the same value.
TEST(StandardCodecMalformed, WhatFollowsAValueTooDeepIsNotMisread) {
  constexpr int kLimit = StandardCodecSerializer::kMaxNestingDepth;
  // A list of two: lists down to the limit around two trues one level too
  // deep, then a true.
  std::vector<uint8_t> bytes = {0x0C, 0x02};
  for (int level = 2; level < kLimit; ++level) {
    bytes.insert(bytes.end(), {0x0C, 0x01});
  }
  bytes.insert(bytes.end(), {0x0C, 0x02, 0x01, 0x01, 0x01});
  const StandardMessageCodec& codec = StandardMessageCodec::GetInstance();
  testing::internal::CaptureStderr();
  const std::vector<uint8_t> once =
      *codec.EncodeMessage(*codec.DecodeMessage(bytes));
  const std::vector<uint8_t> twice =
      *codec.EncodeMessage(*codec.DecodeMessage(once));
  testing::internal::GetCapturedStderr();
  EXPECT_EQ(twice, once);
}

TEST(StandardCodecMalformed, MethodCallsAndEnvelopesOfTheWrongShape) {
  const StandardMethodCodec& codec = StandardMethodCodec::GetInstance();
  struct CallCase {
    const char* name;
    std::vector<uint8_t> bytes;
    bool decodes;
    int invalid_reads;
  };
  const CallCase calls[] = {
      {"empty message", {}, false, 1},
      {"method name is not a string", {0x03, 1, 0, 0, 0, 0x00}, false, 0},
      {"unknown type for the name", {0xFF}, false, 0},
      // Arguments read past the end: the null value.
      {"method name without arguments", {0x07, 0x01, 'x'}, true, 1},
      {"trailing byte after the arguments",
       {0x07, 0x01, 'x', 0x00, 0x00},
       true,
       0},
  };
  for (const CallCase& c : calls) {
    SCOPED_TRACE(c.name);
    testing::internal::CaptureStderr();
    const auto call = codec.DecodeMethodCall(c.bytes);
    EXPECT_EQ(InvalidReads(testing::internal::GetCapturedStderr()),
              c.invalid_reads);
    ASSERT_EQ(call != nullptr, c.decodes);
    if (!call) continue;
    EXPECT_EQ(call->method_name(), "x");
    ASSERT_NE(call->arguments(), nullptr);
    EXPECT_TRUE(call->arguments()->IsNull());
  }

  const std::vector<uint8_t> refused[] = {
      {0x02, 0x00},                         // unknown envelope byte
      {0x01, 0x00, 0x00, 0x00},             // error code is not a string
      {0x01, 0x07, 0x01, 'e', 0x01, 0x00},  // error message is a bool
      {0x01, 0x07, 0x01, 'e', 0x03, 1, 0, 0, 0, 0x00},  // message is an int
  };
  for (const std::vector<uint8_t>& envelope : refused) {
    seams::RecordingResult result;
    EXPECT_FALSE(codec.DecodeAndProcessResponseEnvelope(
        envelope.data(), envelope.size(), &result));
    EXPECT_TRUE(result.outcomes().empty());
  }
}

}  // namespace
