/*
 * Unit tests for the JSON reader of the recording tool: ParseJson, the number accessors, JsonText
 * and JsonEqual. The Parse helper turns a failed parse into a test failure that shows the input
 * and the error. It returns whatever value was left, so its result can go straight into the
 * accessors. The cases cover string escapes, malformed input, nesting depth, exact number reading,
 * compact output and equality that ignores key order.
 */
#include "tools/recording/json_reader.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace recording {
namespace {

JsonValue Parse(const std::string& text) {
  JsonValue value;
  std::string error;
  EXPECT_TRUE(ParseJson(text, &value, &error)) << text << ": " << error;
  return value;
}

TEST(JsonReaderTest, StringsDecodeEscapesAndSurrogatePairs) {
  struct Case {
    const char* json;
    const char* text;
  };
  const Case cases[] = {
      {R"("plain")", "plain"},
      {R"("q\"b\\s\/")", "q\"b\\s/"},
      {R"("\b\f\n\r\t")", "\b\f\n\r\t"},
      {R"("\u0001\u00e9\u2122")", "\x01\xC3\xA9\xE2\x84\xA2"},
      {R"("\ud83c\udfae")", "\xF0\x9F\x8E\xAE"},
      {"\"\xC3\xA9\"", "\xC3\xA9"},
  };
  for (const Case& c : cases) {
    const JsonValue value = Parse(c.json);
    EXPECT_EQ(value.kind, JsonValue::Kind::kString) << c.json;
    EXPECT_EQ(value.text, c.text) << c.json;
  }
}

TEST(JsonReaderTest, RefusesWhatIsNotOneJsonValue) {
  // Each input must fail, and its error must name a column. Besides syntax errors, the list shows
  // that the reader refuses a lone or unpaired surrogate, a raw control byte inside a string,
  // content after the value and a repeated object key.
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
      "{\"a\":1,\"a\":2}",
      "{1:2}",
      "\"\\u12\"",
      "\"\\ud800\\u0041\"",
  };
  for (const char* text : cases) {
    JsonValue value;
    std::string error;
    EXPECT_FALSE(ParseJson(text, &value, &error)) << text;
    EXPECT_NE(error.find("column"), std::string::npos) << text;
  }
}

TEST(JsonReaderTest, DeepNestingIsRefusedNotRecursedInto) {
  // 100000 levels must be refused with a depth error rather than parsed by recursion. 64 levels
  // must still parse, so the limit lies between the two.
  const std::string deep = std::string(100000, '[') + std::string(100000, ']');
  JsonValue value;
  std::string error;
  EXPECT_FALSE(ParseJson(deep, &value, &error));
  EXPECT_NE(error.find("nesting too deep"), std::string::npos) << error;
  const std::string fine = std::string(64, '[') + std::string(64, ']');
  EXPECT_TRUE(ParseJson(fine, &value, &error)) << error;
}

TEST(JsonReaderTest, NumbersReadBackExactly) {
  double d = 0;
  // The parse must give exactly the double that 0.1 + 0.2 produces, not a nearby one.
  ASSERT_TRUE(NumberAsDouble(Parse("0.30000000000000004"), &d));
  EXPECT_EQ(d, 0.1 + 0.2);
  ASSERT_TRUE(NumberAsDouble(Parse("-1e-7"), &d));
  EXPECT_EQ(d, -1e-7);
  std::int64_t i = 0;
  // INT64_MAX reads, and one more overflows. A fraction or an exponent is refused even when the
  // value is whole, and so is a string.
  ASSERT_TRUE(NumberAsInt64(Parse("9223372036854775807"), &i));
  EXPECT_EQ(i, INT64_MAX);
  EXPECT_FALSE(NumberAsInt64(Parse("9223372036854775808"), &i));
  EXPECT_FALSE(NumberAsInt64(Parse("1.0"), &i));
  EXPECT_FALSE(NumberAsInt64(Parse("1e3"), &i));
  EXPECT_FALSE(NumberAsInt64(Parse("\"1\""), &i));
}

TEST(JsonReaderTest, TextIsCompactAndReadsBackEqual) {
  const std::string text =
      R"({ "method" : "onAxisEvent", "value" : -0.5e0, "list" : [ true , )"
      R"(null, "q\"\n" ], "empty" : {} })";
  // Only whitespace is dropped. The number keeps its written form -0.5e0, and object keys keep
  // their input order.
  const std::string compact = JsonText(Parse(text));
  EXPECT_EQ(compact,
            R"({"method":"onAxisEvent","value":-0.5e0,"list":[true,null,)"
            R"("q\"\n"],"empty":{}})");
  EXPECT_TRUE(JsonEqual(Parse(compact), Parse(text)));
}

TEST(JsonReaderTest, EqualityComparesValuesExactly) {
  struct Case {
    const char* a;
    const char* b;
    bool equal;
  };
  // Objects compare regardless of key order, and numbers compare by value, so 1 equals 1.0.
  // However, 0 and -0 differ, and arrays compare in order. Each pair is checked both ways, so the
  // comparison must also be symmetric.
  const Case cases[] = {
      {R"({"a":1,"b":[true,null]})", R"({"b":[true,null],"a":1})", true},
      {"1", "1.0", true},
      {"0.5", "5e-1", true},
      {"0.30000000000000004", "0.3", false},
      {"0", "-0", false},
      {R"({"a":1})", R"({"a":1,"b":2})", false},
      {R"({"a":1,"b":2})", R"({"a":1,"c":2})", false},
      {"[1,2]", "[2,1]", false},
      {"[1]", "[1,1]", false},
      {"\"1\"", "1", false},
      {"true", "false", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(JsonEqual(Parse(c.a), Parse(c.b)), c.equal)
        << c.a << " vs " << c.b;
    EXPECT_EQ(JsonEqual(Parse(c.b), Parse(c.a)), c.equal)
        << c.b << " vs " << c.a;
  }
}

}  // namespace
}  // namespace recording
