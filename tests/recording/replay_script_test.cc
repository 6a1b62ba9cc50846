/*
 * Tests the replay script parsers. ParseDescriptorText turns a commented hex listing into
 * descriptor bytes. ParseReportScript turns a script into steps, each either a packet of
 * fixed-length reports or one of the words cancel, listen and remove, and keeps the script line
 * each step came from. Whole error messages are compared, so their wording is part of what is
 * checked.
 */
#include "tools/replay/replay_script.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace replay {
namespace {

// Accepted here are CRLF endings, blank lines, indented # comment lines, tabs, one-digit bytes,
// and 0x or 0X prefixes.
TEST(ParseDescriptorTextTest, ReadsHexBytesAndSkipsComments) {
  Bytes bytes;
  std::string error;
  ASSERT_TRUE(ParseDescriptorText(
      "# Device name -- source\r\n05 01 09 05\r\n\n  # indented comment\n"
      "\ta1 1 0xC0 0X0a\n",
      &bytes, &error))
      << error;
  EXPECT_EQ(bytes, (Bytes{0x05, 0x01, 0x09, 0x05, 0xA1, 0x01, 0xC0, 0x0A}));
}

struct BadText {
  const char* text;
  const char* error;
};

TEST(ParseDescriptorTextTest, NamesTheLineOfABadByte) {
  // A # after bytes is not a comment. Tokens split only on whitespace, so "05,01" is one bad
  // token. A text with no bytes is refused.
  const BadText cases[] = {
      {"05 01\n09 zz\n", "line 2: \"zz\" is not a hex byte"},
      {"05 123\n", "line 1: \"123\" is not a hex byte"},
      {"05 01 # comment after bytes\n", "line 1: \"#\" is not a hex byte"},
      {"0x\n", "line 1: \"0x\" is not a hex byte"},
      {"05,01\n", "line 1: \"05,01\" is not a hex byte"},
      {"", "the descriptor holds no bytes"},
      {"# only a comment\n\n", "the descriptor holds no bytes"},
  };
  for (const BadText& c : cases) {
    Bytes bytes;
    std::string error;
    EXPECT_FALSE(ParseDescriptorText(c.text, &bytes, &error)) << c.text;
    EXPECT_EQ(error, c.error) << c.text;
  }
}

TEST(ParseReportScriptTest, ReadsPacketsAndWords) {
  std::vector<ScriptStep> steps;
  std::string error;
  ASSERT_TRUE(
      ParseReportScript("# header\n"
                        "01 02 03\n"
                        "\n"
                        "01 00 00|02 ff ff | 03 0 1\r\n"
                        "cancel\n"
                        "  listen  \n"
                        "remove",
                        3, &steps, &error))
      << error;
  ASSERT_EQ(steps.size(), 5u);
  EXPECT_EQ(steps[0].kind, ScriptStep::Kind::kPacket);
  EXPECT_EQ(steps[0].line, 2);
  EXPECT_EQ(steps[0].reports, (std::vector<Bytes>{{1, 2, 3}}));
  EXPECT_EQ(steps[1].kind, ScriptStep::Kind::kPacket);
  EXPECT_EQ(steps[1].line, 4);
  EXPECT_EQ(steps[1].reports,
            (std::vector<Bytes>{{1, 0, 0}, {2, 0xFF, 0xFF}, {3, 0, 1}}));
  EXPECT_EQ(steps[2].kind, ScriptStep::Kind::kCancel);
  EXPECT_EQ(steps[3].kind, ScriptStep::Kind::kListen);
  EXPECT_EQ(steps[4].kind, ScriptStep::Kind::kRemove);
  EXPECT_EQ(steps[4].line, 7);
}

TEST(ParseReportScriptTest, RefusesReportsOfAnotherLengthAndStrayText) {
  // A word must stand alone on its line and be lowercase. Otherwise it is read as a bad hex byte.
  const BadText cases[] = {
      {"01 02\n",
       "line 1: report 1 has 2 bytes; the collection's input reports have 3 "
       "(report ID byte, or 0x00 without report IDs, included)"},
      {"01 02 03\n01 02 03 | 01 02 03 04\n",
       "line 2: report 2 has 4 bytes; the collection's input reports have 3 "
       "(report ID byte, or 0x00 without report IDs, included)"},
      {"01 02 03 | | 01 02 03\n", "line 1: report 2 is empty"},
      {"01 02 03 |\n", "line 1: report 2 is empty"},
      {"remove now\n", "line 1: \"remove\" is not a hex byte"},
      {"Cancel\n", "line 1: \"Cancel\" is not a hex byte"},
      {"01 02 0g\n", "line 1: \"0g\" is not a hex byte"},
  };
  for (const BadText& c : cases) {
    std::vector<ScriptStep> steps;
    std::string error;
    EXPECT_FALSE(ParseReportScript(c.text, 3, &steps, &error)) << c.text;
    EXPECT_EQ(error, c.error) << c.text;
  }
}

TEST(ParseReportScriptTest, AnEmptyScriptHasNoSteps) {
  // The vector starts with one element, so emptiness afterwards shows the parser clears its
  // output.
  std::vector<ScriptStep> steps(1);
  std::string error;
  EXPECT_TRUE(ParseReportScript("# nothing\n\n", 3, &steps, &error));
  EXPECT_TRUE(steps.empty());
}

}  // namespace
}  // namespace replay
