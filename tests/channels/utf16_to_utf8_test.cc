// UTF-16 to UTF-8, and how a product-string buffer becomes a name.
#include "manual_controls/utf16_to_utf8.h"

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>

#include "manual_controls/product_name_queries.h"
#include "tests/handler/gamepad_fixture.h"

namespace ostrel::test {
namespace {

// One conversion: the UTF-16 input and the UTF-8 expected back, or nullopt where the input holds a
// surrogate that is not part of a high-then-low pair.
struct ConversionCase {
  std::string name;
  std::u16string text;
  std::optional<std::string> utf8;
};
// Lets gtest print a failing case by its name rather than its raw fields.
void PrintTo(const ConversionCase& c, std::ostream* out) { *out << c.name; }

class Utf16ToUtf8Test : public ::testing::TestWithParam<ConversionCase> {};

TEST_P(Utf16ToUtf8Test, Converts) {
  EXPECT_EQ(Utf16ToUtf8(GetParam().text), GetParam().utf8);
}

// U+0080 splits into bits 00010 and 000000, giving 110 00010 and 10 000000, or C2 80; U+10000,
// past the basic plane, takes a pair and four bytes, F0 90 80 80.
INSTANTIATE_TEST_SUITE_P(
    Cases, Utf16ToUtf8Test,
    ::testing::Values(
        ConversionCase{"empty", u"", ""},
        ConversionCase{"one byte up to 7F", u"A\u007F", "A\x7F"},
        ConversionCase{"two bytes from 80 to 7FF", u"\u0080\u07FF",
                       "\xC2\x80\xDF\xBF"},
        ConversionCase{"three bytes up to FFFF around the surrogates",
                       u"\u0800\uD7FF\uE000\uFFFF",
                       "\xE0\xA0\x80\xED\x9F\xBF\xEE\x80\x80\xEF\xBF\xBF"},
        ConversionCase{"four bytes for a pair", u"\U00010000\U0010FFFF",
                       "\xF0\x90\x80\x80\xF4\x8F\xBF\xBF"},
        ConversionCase{"lone low surrogate",
                       u"a\xDC00"
                       u"b",
                       std::nullopt},
        ConversionCase{"high surrogate at the end", u"a\xD800", std::nullopt},
        ConversionCase{"high surrogate before a letter",
                       u"\xD800"
                       u"b",
                       std::nullopt},
        ConversionCase{"pair in reverse order", u"\xDC00\xD800", std::nullopt}),
    CaseName());

// A buffer as a device fills it, and the name expected from it, or nullopt when no name can be
// made.
struct BufferCase {
  std::string name;
  std::u16string buffer;
  std::optional<std::string> product_name;
};
void PrintTo(const BufferCase& c, std::ostream* out) { *out << c.name; }

class ProductNameFromBufferTest : public ::testing::TestWithParam<BufferCase> {
};

TEST_P(ProductNameFromBufferTest, TakesTheName) {
  const std::u16string& buffer = GetParam().buffer;
  // The whole string's length is passed as the buffer size, so the cases without a terminator read
  // right up to the end.
  EXPECT_EQ(ProductNameFromBuffer(buffer.data(), buffer.size()),
            GetParam().product_name);
}

// A trailing high surrogate is read as a pair cut by the buffer's end and dropped, while a
// trailing low one fails the name; the DC00 after the first terminator is never read, but one
// before it fails the whole name.
INSTANTIATE_TEST_SUITE_P(
    Cases, ProductNameFromBufferTest,
    ::testing::Values(
        BufferCase{"stops at the first terminator",
                   std::u16string(u"Pad\0\xDC00", 5), "Pad"},
        BufferCase{"no terminator", u"Pad", "Pad"},
        BufferCase{"no terminator, a whole pair at the end", u"Pad\U0001F3AE",
                   "Pad\xF0\x9F\x8E\xAE"},
        BufferCase{"no terminator, half a pair at the end", u"Pad\xD83C",
                   "Pad"},
        // The high surrogates run from D800 to DBFF, both included.
        BufferCase{"no terminator, the first high surrogate at the end",
                   u"Pad\xD800", "Pad"},
        BufferCase{"no terminator, the last high surrogate at the end",
                   u"Pad\xDBFF", "Pad"},
        BufferCase{"no terminator, a lone low surrogate at the end",
                   u"Pad\xDC00", std::nullopt},
        BufferCase{"empty", std::u16string(3, u'\0'), std::nullopt},
        BufferCase{"only half a pair", u"\xD83C", std::nullopt},
        BufferCase{"invalid before the terminator",
                   std::u16string(u"P\xDC00\0", 3), std::nullopt}),
    CaseName());

}  // namespace
}  // namespace ostrel::test
