#include "flutter/encodable_value.h"

#include <any>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "gtest/gtest.h"

namespace {

using flutter::CustomEncodableValue;
using flutter::EncodableList;
using flutter::EncodableMap;
using flutter::EncodableValue;

// The index of each alternative is part of the interface: code that switches
// on index() and the order of map keys depend on it.
TEST(EncodableValue, AlternativesKeepTheirIndexOrder) {
  struct Case {
    const char* name;
    EncodableValue value;
    size_t index;
  };
  const Case cases[] = {
      {"null", EncodableValue(), 0},
      {"bool", EncodableValue(true), 1},
      {"int32", EncodableValue(int32_t{1}), 2},
      {"int64", EncodableValue(int64_t{1}), 3},
      {"double", EncodableValue(1.0), 4},
      {"string", EncodableValue(std::string("s")), 5},
      {"bytes", EncodableValue(std::vector<uint8_t>{}), 6},
      {"int32 list", EncodableValue(std::vector<int32_t>{}), 7},
      {"int64 list", EncodableValue(std::vector<int64_t>{}), 8},
      {"double list", EncodableValue(std::vector<double>{}), 9},
      {"list", EncodableValue(EncodableList{}), 10},
      {"map", EncodableValue(EncodableMap{}), 11},
      {"custom", EncodableValue(CustomEncodableValue(1)), 12},
      {"float list", EncodableValue(std::vector<float>{}), 13},
      // A literal must not decay to a pointer and become a bool.
      {"string literal", EncodableValue("text"), 5},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.value.index(), c.index) << c.name;
  }
}

// As with the SDK, the converting constructor copies even from an rvalue, so
// that what the host pays for building an event is what its users pay. The
// moved-from map keeps its entries only if it was copied.
TEST(EncodableValue, ConvertingConstructorCopiesEvenFromAnRvalue) {
  EncodableMap map{{EncodableValue("deviceId"), EncodableValue(3)}};
  std::string text(100, 't');
  const EncodableValue from_map(std::move(map));
  const EncodableValue from_text(std::move(text));
  EXPECT_EQ(map.size(), 1u);
  EXPECT_EQ(text.size(), 100u);
  EXPECT_EQ(std::get<EncodableMap>(from_map).size(), 1u);

  // Assignment still moves, for code that must not pay for the copy.
  EncodableValue assigned;
  assigned = std::move(text);
  EXPECT_EQ(std::get<std::string>(assigned).size(), 100u);
}

TEST(EncodableValue, NullAndLongValue) {
  EXPECT_TRUE(EncodableValue().IsNull());
  EXPECT_FALSE(EncodableValue(false).IsNull());
  EXPECT_FALSE(EncodableValue(int32_t{0}).IsNull());

  EXPECT_EQ(EncodableValue(int32_t{-7}).LongValue(), -7);
  EXPECT_EQ(EncodableValue(std::numeric_limits<int64_t>::min()).LongValue(),
            std::numeric_limits<int64_t>::min());
}

TEST(EncodableValue, MapKeysFollowTheVariantOrder) {
  EncodableMap map;
  map[EncodableValue("value")] = EncodableValue(1);
  map[EncodableValue("method")] = EncodableValue(2);
  map[EncodableValue("deviceId")] = EncodableValue(3);
  map[EncodableValue("axisId")] = EncodableValue(4);
  map[EncodableValue(int64_t{-1})] = EncodableValue(5);
  map[EncodableValue(int32_t{9})] = EncodableValue(6);
  map[EncodableValue()] = EncodableValue(7);

  // Alternatives by index first, then values within one alternative.
  const std::vector<EncodableValue> expected = {
      EncodableValue(),
      EncodableValue(int32_t{9}),
      EncodableValue(int64_t{-1}),
      EncodableValue("axisId"),
      EncodableValue("deviceId"),
      EncodableValue("method"),
      EncodableValue("value"),
  };
  std::vector<EncodableValue> keys;
  for (const auto& entry : map) {
    keys.push_back(entry.first);
  }
  EXPECT_EQ(keys, expected);

  // Same number, other alternative: a different key.
  EXPECT_EQ(map.count(EncodableValue(int64_t{9})), 0u);
}

TEST(EncodableValue, CustomValuesAreDistinctKeysAndKeepTheirContent) {
  const CustomEncodableValue first(std::string("a"));
  const CustomEncodableValue second(std::string("a"));

  EXPECT_TRUE(first == first);
  EXPECT_FALSE(first == second);
  EXPECT_FALSE(first < first);
  EXPECT_NE(first < second, second < first);

  EncodableMap map;
  map[EncodableValue(first)] = EncodableValue(1);
  map[EncodableValue(second)] = EncodableValue(2);
  EXPECT_EQ(map.size(), 2u);

  const std::any& content = first;
  ASSERT_EQ(first.type(), typeid(std::string));
  EXPECT_EQ(std::any_cast<std::string>(content), "a");
}

}  // namespace
