/*
 * Tests the text formats the tool reads and writes: hex byte text, descriptor files, report files,
 * hex output and bounded number parsing. The table-driven tests seed each output with a sentinel
 * value. A successful parse must replace it and a failed one must leave it untouched, so callers
 * can rely on outputs staying unchanged on error. Error checks look for a key phrase inside the
 * message rather than the whole text, so the wording around that phrase may change freely.
 */
#include "hex_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vhid {
namespace {

// One ParseHexBytes case: bytes is compared only when ok is true, and message only when it is
// false, where it must appear somewhere in the reported error.
struct BytesCase {
  const char* name;
  const char* text;
  bool ok;
  Bytes bytes;          // when ok
  const char* message;  // part of the error when not ok
};

TEST(ParseHexBytes, AcceptsWholeBytesAndRejectsEverythingElse) {
  const std::vector<BytesCase> cases = {
      {"spaced", "01 80 ff", true, {0x01, 0x80, 0xFF}, ""},
      {"packed", "0180FF", true, {0x01, 0x80, 0xFF}, ""},
      {"mixed tokens", "0180 ff\t00", true, {0x01, 0x80, 0xFF, 0x00}, ""},
      {"upper and lower", "aB Cd", true, {0xAB, 0xCD}, ""},
      {"comment line and tail",
       "# header\n05 01 # usage page\n09 05\r\n",
       true,
       {0x05, 0x01, 0x09, 0x05},
       ""},
      {"empty", "", true, {}, ""},
      // A lone digit would shift every later byte if it were accepted.
      {"lone digit", "01 8 80", false, {}, "odd number of hex digits"},
      {"odd token", "018", false, {}, "odd number of hex digits"},
      {"not hex", "01 zz", false, {}, "not a hex byte: \"zz\""},
      {"0x prefix is not a byte", "0x01", false, {}, "not a hex byte"},
      {"error names its line", "01\n02\n0g", false, {}, "line 3"},
  };
  for (const BytesCase& c : cases) {
    Bytes bytes = {0x55};  // must be replaced on success, kept on failure
    std::string error;
    EXPECT_EQ(ParseHexBytes(c.text, &bytes, &error), c.ok) << c.name;
    if (c.ok) {
      EXPECT_EQ(bytes, c.bytes) << c.name;
    } else {
      EXPECT_EQ(bytes, Bytes{0x55}) << c.name;
      EXPECT_NE(error.find(c.message), std::string::npos)
          << c.name << ": " << error;
    }
  }
}

TEST(ParseDescriptorText, NeedsAtLeastOneByte) {
  Bytes bytes;
  std::string error;
  // A text of nothing but comments and blank lines yields zero bytes, which ParseDescriptorText
  // refuses even though ParseHexBytes accepts empty input.
  EXPECT_FALSE(ParseDescriptorText("# only a comment\n\n", &bytes, &error));
  EXPECT_EQ(error, "no descriptor bytes");
  EXPECT_TRUE(ParseDescriptorText("# c\n05 01\n09 05 a1 01\n", &bytes, &error));
  EXPECT_EQ(bytes, (Bytes{0x05, 0x01, 0x09, 0x05, 0xA1, 0x01}));
}

TEST(ParseReportLines, OneReportPerLineSkippingCommentsAndBlanks) {
  std::vector<Bytes> reports;
  std::string error;
  // Whole-line comments, empty lines and whitespace-only lines produce no report, and a comment
  // after the bytes is dropped, so exactly two reports remain.
  ASSERT_TRUE(ParseReportLines(
      "# device\n# case: press A\n01 01 80\n\n   \n01 00 80 # release\n",
      &reports, &error))
      << error;
  ASSERT_EQ(reports.size(), 2u);
  EXPECT_EQ(reports[0], (Bytes{0x01, 0x01, 0x80}));
  EXPECT_EQ(reports[1], (Bytes{0x01, 0x00, 0x80}));
}

TEST(ParseReportLines, RejectsAFileWithoutReportsOrWithABadLine) {
  // Seeded with one report so the final check shows that neither failure appends or clears
  // anything, even when the first line of the second text was good.
  std::vector<Bytes> reports = {{0x11}};
  std::string error;
  EXPECT_FALSE(ParseReportLines("# nothing\n", &reports, &error));
  EXPECT_EQ(error, "no reports");
  EXPECT_FALSE(ParseReportLines("01 02\n01 0\n", &reports, &error));
  EXPECT_NE(error.find("line 2"), std::string::npos) << error;
  EXPECT_EQ(reports, (std::vector<Bytes>{{0x11}}));
}

TEST(ToHex, LowerCaseTwoDigitsPerByte) {
  const Bytes bytes = {0x00, 0x0F, 0xA0, 0xFF};
  EXPECT_EQ(ToHex(bytes.data(), bytes.size()), "000fa0ff");
  // A null pointer with length zero must give an empty string.
  EXPECT_EQ(ToHex(nullptr, 0), "");
}

struct NumberCase {
  const char* text;
  int base;
  unsigned long max;
  bool ok;
  unsigned long value;
};

// max is inclusive. A 0x prefix is accepted in base 16, but a bare "0x" is not. The 23-digit case
// exceeds even 64 bits and must be refused rather than wrap into range.
TEST(ParseNumber, RangeBaseAndOverflow) {
  const std::vector<NumberCase> cases = {
      {"054C", 16, 0xFFFF, true, 0x054C},
      {"0x05c4", 16, 0xFFFF, true, 0x05C4},
      {"ffff", 16, 0xFFFF, true, 0xFFFF},
      {"10000", 16, 0xFFFF, false, 0},
      {"9999", 10, 9999, true, 9999},
      {"10000", 10, 9999, false, 0},
      {"0", 10, 0, true, 0},
      {"5", 10, 0, false, 0},  // a digit above the maximum on its own
      {"1a", 10, 9999, false, 0},
      {"", 10, 9999, false, 0},
      {"0x", 16, 0xFFFF, false, 0},
      {"-1", 10, 9999, false, 0},
      {"99999999999999999999999", 10, 4294967295ul, false, 0},
  };
  for (const NumberCase& c : cases) {
    // 12345 is a sentinel: on failure ParseNumber must leave the output as it was.
    unsigned long value = 12345;
    EXPECT_EQ(ParseNumber(c.text, c.base, c.max, &value), c.ok) << c.text;
    EXPECT_EQ(value, c.ok ? c.value : 12345ul) << c.text;
  }
}

}  // namespace
}  // namespace vhid
