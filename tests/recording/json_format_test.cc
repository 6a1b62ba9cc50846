/*
 * Tests the tools' JSON printing. ShortestDouble must give the fewest significant digits that
 * still read back as the same double. AppendJson must write an EncodableValue as compact JSON,
 * with maps in key order and strings escaped, and must return false for any value that JSON cannot
 * hold.
 */
#include "tools/seams/json_format.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <string>
#include <vector>

namespace seams {
namespace {

using flutter::EncodableMap;
using flutter::EncodableValue;

struct DoubleCase {
  double value;
  const char* text;
};

// The negative zero case expects "0", with no sign. The smallest value expects exponent form,
// "e-05", and not a long run of leading zeros.
TEST(ShortestDoubleTest, PrintsTheShortestExactForm) {
  const DoubleCase cases[] = {
      {-1.0, "-1"},
      {0.0, "0"},
      {-0.0, "0"},
      {1.0, "1"},
      {0.5, "0.5"},
      {0.2, "0.2"},
      {1.0 / 3.0, "0.3333333333333333"},
      {0.5 / 32767.5, "1.5259021896696422e-05"},
  };
  for (const DoubleCase& c : cases) {
    EXPECT_EQ(ShortestDouble(c.value), c.text) << c.text;
  }
}

// Values as the axis normalisation makes them: every one must read back
// exactly, and one digit fewer must not.
TEST(ShortestDoubleTest, ReadsBackExactlyWithNoDigitToSpare) {
  std::vector<double> values;
  // Steps of 17 from 0 to 255 give 16 values from -1 to 1. For example, x = 0 gives -1 and x = 255
  // gives 1.
  for (int x = 0; x <= 255; x += 17) values.push_back((x - 127.5) / 127.5);
  // Steps of 4099 from 1 give 16 values below 1; the last is x = 61486.
  for (int x = 1; x < 65535; x += 4099) values.push_back(x / 65535.0);
  for (double value : values) {
    const std::string text = ShortestDouble(value);
    EXPECT_EQ(std::strtod(text.c_str(), nullptr), value) << text;
    // Counts significant digits only, skipping the sign, the point, the leading zeros and the
    // exponent. For example, "1.5259021896696422e-05" counts 17, and "0.5" counts 1, so "0.5" gets
    // no shorter try.
    std::string mantissa = text.substr(0, text.find('e'));
    int digits = 0;
    bool leading = true;
    for (char c : mantissa) {
      if (c < '0' || c > '9') continue;
      if (leading && c == '0') continue;
      leading = false;
      ++digits;
    }
    if (digits > 1) {
      char shorter[64];
      // Prints the value again with one digit fewer. That text must read back as a different
      // double, or the printed form had a digit to spare.
      std::snprintf(shorter, sizeof shorter, "%.*g", digits - 1, value);
      EXPECT_NE(std::strtod(shorter, nullptr), value) << text;
    }
  }
}

// On failure EXPECT_TRUE records it, but whatever was appended is still returned, so the
// comparison that follows shows it.
std::string Json(const EncodableValue& value) {
  std::string out;
  EXPECT_TRUE(AppendJson(value, &out));
  return out;
}

// The keys go in in the handler's order, and the expected text has them sorted.
TEST(AppendJsonTest, EventMapsPrintInKeyOrder) {
  // Built in the order the handler builds them; the map orders the keys.
  EncodableMap axis;
  axis.emplace(EncodableValue("method"), EncodableValue("onAxisEvent"));
  axis.emplace(EncodableValue("deviceId"), EncodableValue(int32_t{0}));
  axis.emplace(EncodableValue("axisId"), EncodableValue(int32_t{11}));
  axis.emplace(EncodableValue("value"), EncodableValue(0.5));
  EXPECT_EQ(Json(EncodableValue(axis)),
            R"({"axisId":11,"deviceId":0,"method":"onAxisEvent","value":0.5})");

  EncodableMap button;
  button.emplace(EncodableValue("method"), EncodableValue("onButtonEvent"));
  button.emplace(EncodableValue("deviceId"), EncodableValue(int32_t{3}));
  button.emplace(EncodableValue("keyCode"), EncodableValue(int32_t{96}));
  button.emplace(EncodableValue("action"), EncodableValue("up"));
  EXPECT_EQ(
      Json(EncodableValue(button)),
      R"({"action":"up","deviceId":3,"keyCode":96,"method":"onButtonEvent"})");
}

TEST(AppendJsonTest, PrintsScalarsListsAndEscapes) {
  EXPECT_EQ(Json(EncodableValue()), "null");
  EXPECT_EQ(Json(EncodableValue(true)), "true");
  EXPECT_EQ(Json(EncodableValue(int64_t{1} << 40)), "1099511627776");
  EXPECT_EQ(Json(EncodableValue(-1.0)), "-1");
  EXPECT_EQ(Json(EncodableValue(std::string("a\"b\\c\n\x01"))),
            R"("a\"b\\c\n\u0001")");
  EXPECT_EQ(Json(EncodableValue(flutter::EncodableList{
                EncodableValue(int32_t{1}), EncodableValue("x")})),
            R"([1,"x"])");
}

TEST(AppendJsonTest, RefusesWhatJsonCannotShow) {
  // NaN, infinity, a byte list, a map with a non-string key and a typed list nested inside a list
  // must all be refused. A failure prints value.index(), the variant's alternative.
  const EncodableValue cases[] = {
      EncodableValue(std::numeric_limits<double>::quiet_NaN()),
      EncodableValue(std::numeric_limits<double>::infinity()),
      EncodableValue(std::vector<uint8_t>{1, 2}),
      EncodableValue(EncodableMap{
          {EncodableValue(int32_t{1}), EncodableValue(int32_t{2})}}),
      EncodableValue(
          flutter::EncodableList{EncodableValue(std::vector<double>{1.0})}),
  };
  for (const EncodableValue& value : cases) {
    std::string out;
    EXPECT_FALSE(AppendJson(value, &out)) << value.index();
  }
}

}  // namespace
}  // namespace seams
