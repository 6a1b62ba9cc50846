/*
 * Tests ParseStrictJson and SameJson through small text cases. Escapes and surrogate pairs must
 * decode to UTF-8, and malformed text must be refused with an error that names a column. Repeated
 * member names and nesting deeper than kMaxJsonDepth are refused by their own messages. Numbers
 * keep their exact signed, unsigned or floating kind. seams::JsonText output is compact and in
 * member order, and SameJson compares by value in both directions.
 */
#include "tools/recording/strict_json.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "tools/seams/json_format.h"

namespace recording {
namespace {

using Json = nlohmann::ordered_json;

// Expects success, so a refusal reports the text and the parser's error, then still returns the
// untouched, default-constructed value.
Json Parse(const std::string& text) {
  Json value;
  std::string error;
  EXPECT_TRUE(ParseStrictJson(text, &value, &error)) << text << ": " << error;
  return value;
}

TEST(StrictJsonTest, StringsDecodeEscapesAndSurrogatePairs) {
  struct Case {
    const char* json;
    const char* text;
  };
  // The surrogate case joins the high and low escapes into one code point written as four UTF-8
  // bytes, while raw UTF-8 input passes through byte for byte.
  const Case cases[] = {
      {R"("plain")", "plain"},
      {R"("q\"b\\s\/")", "q\"b\\s/"},
      {R"("\b\f\n\r\t")", "\b\f\n\r\t"},
      {R"("\u0001\u00e9\u2122")", "\x01\xC3\xA9\xE2\x84\xA2"},
      {R"("\ud83c\udfae")", "\xF0\x9F\x8E\xAE"},
      {"\"\xC3\xA9\"", "\xC3\xA9"},
  };
  for (const Case& c : cases) {
    const Json value = Parse(c.json);
    ASSERT_TRUE(value.is_string()) << c.json;
    EXPECT_EQ(value.get<std::string>(), c.text) << c.json;
  }
}

TEST(StrictJsonTest, RefusesWhatIsNotOneJsonValueAndSaysWhere) {
  const char* cases[] = {
      "",
      "{",
      "{\"a\":}",
      "{\"a\" 1}",
      "[1,]",
      "[1 2]",
      "01",
      "1.",
      "-",
      "1e",
      "+1",
      "\"open",
      "\"\x01\"",
      "\"\\x\"",
      "\"\\ud800\"",
      "\"\\udc00\"",
      "tru",
      "nul",
      "{} {}",
      "{1:2}",
      "\"\\u12\"",
      "\"\\ud800\\u0041\"",
      "1e400",
  };
  for (const char* text : cases) {
    Json value;
    std::string error;
    EXPECT_FALSE(ParseStrictJson(text, &value, &error)) << text;
    // Every refusal, whatever its cause, must place itself by column.
    EXPECT_NE(error.find("column"), std::string::npos) << text << ": " << error;
  }
}

TEST(StrictJsonTest, RepeatedNamesAreRefusedByName) {
  const char* cases[] = {
      R"({"a":1,"a":2})",
      R"({"b":{"a":1,"c":[],"a":2}})",
      R"([{"x":0},{"a":null,"a":null}])",
  };
  for (const char* text : cases) {
    Json value;
    std::string error;
    EXPECT_FALSE(ParseStrictJson(text, &value, &error)) << text;
    EXPECT_NE(error.find("repeated member name \""), std::string::npos)
        << text << ": " << error;
  }
  // The same name in two objects is no repetition.
  Parse(R"({"a":{"a":1},"b":{"a":2}})");
}

TEST(StrictJsonTest, DeepNestingIsRefusedNotRecursedInto) {
  // A hundred thousand levels would overflow a recursive parser's stack, so the refusal must come
  // before any such descent.
  const std::string deep = std::string(100000, '[') + std::string(100000, ']');
  Json value;
  std::string error;
  EXPECT_FALSE(ParseStrictJson(deep, &value, &error));
  EXPECT_NE(error.find("nesting too deep"), std::string::npos) << error;
  const std::string fine =
      std::string(kMaxJsonDepth, '[') + std::string(kMaxJsonDepth, ']');
  EXPECT_TRUE(ParseStrictJson(fine, &value, &error)) << error;
  const std::string one_more = "[" + fine + "]";
  EXPECT_FALSE(ParseStrictJson(one_more, &value, &error));
  EXPECT_NE(error.find("nesting too deep"), std::string::npos) << error;
}

TEST(StrictJsonTest, NumbersReadBackExactly) {
  // The 17-digit text must read back as the same double that 0.1 + 0.2 gives.
  EXPECT_EQ(Parse("0.30000000000000004").get<double>(), 0.1 + 0.2);
  EXPECT_EQ(Parse("-1e-7").get<double>(), -1e-7);
  const Json max = Parse("9223372036854775807");
  ASSERT_TRUE(max.is_number_integer());
  EXPECT_EQ(max.get<std::int64_t>(), INT64_MAX);
  // One past INT64_MAX cannot be signed, so it must come back as unsigned rather than as a double.
  const Json beyond = Parse("18446744073709551615");
  ASSERT_TRUE(beyond.is_number_unsigned());
  EXPECT_EQ(beyond.get<std::uint64_t>(), UINT64_MAX);
  EXPECT_EQ(Parse("-9223372036854775808").get<std::int64_t>(), INT64_MIN);
  // A fraction or exponent makes the value floating even when it is whole.
  EXPECT_TRUE(Parse("1.0").is_number_float());
  EXPECT_TRUE(Parse("1e3").is_number_float());
}

TEST(StrictJsonTest, TextIsCompactKeepsOrderAndReadsBackTheSame) {
  const std::string text =
      R"({ "method" : "onAxisEvent", "value" : -0.5e0, "list" : [ true , )"
      R"(null, "q\"\n" ], "empty" : {} })";
  // Whitespace goes, members stay in text order (ordered_json), and -0.5e0 prints as -0.5.
  const std::string compact = seams::JsonText(Parse(text));
  EXPECT_EQ(compact,
            R"({"method":"onAxisEvent","value":-0.5,"list":[true,null,)"
            R"("q\"\n"],"empty":{}})");
  EXPECT_TRUE(SameJson(Parse(compact), Parse(text)));
  // Printing the compact text's parse gives the same text again.
  EXPECT_EQ(seams::JsonText(Parse(compact)), compact);
}

TEST(StrictJsonTest, SameJsonComparesValuesExactly) {
  struct Case {
    const char* a;
    const char* b;
    bool equal;
  };
  // Object member order is ignored and 1 equals 1.0, but 9007199254740993 and 9007199254740992
  // differ, which they would not if both were read as doubles.
  const Case cases[] = {
      {R"({"a":1,"b":[true,null]})", R"({"b":[true,null],"a":1})", true},
      {"1", "1.0", true},
      {"0.5", "5e-1", true},
      {"18446744073709551615", "18446744073709551615", true},
      {"0.30000000000000004", "0.3", false},
      {"9007199254740993", "9007199254740992", false},
      {R"({"a":1})", R"({"a":1,"b":2})", false},
      {R"({"a":1,"b":2})", R"({"a":1,"c":2})", false},
      {"[1,2]", "[2,1]", false},
      {"[1]", "[1,1]", false},
      {"\"1\"", "1", false},
      {"true", "false", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(SameJson(Parse(c.a), Parse(c.b)), c.equal)
        << c.a << " vs " << c.b;
    // Each pair is also checked swapped, so SameJson must be symmetric.
    EXPECT_EQ(SameJson(Parse(c.b), Parse(c.a)), c.equal)
        << c.b << " vs " << c.a;
  }
}

}  // namespace
}  // namespace recording
