// The files' lines in the database: which line a pad gets, before and after
// the lines are read in full, and how many lines each lookup reads.
#include "manual_controls/mapping_database.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "manual_controls/standard_controls.h"
#include "tests/controller_mappings/corpus_layout_device.h"

namespace ostrel::test {
namespace {

constexpr char kDs4[] = "030000004c050000c405000000000000";

std::string Line(const std::string& guid, const std::string& name,
                 const std::string& mapping,
                 const std::string& platform = "platform:Windows,") {
  return guid + "," + name + "," + mapping + "," + platform + "\n";
}

LayoutDevice Ds4() { return CorpusLayoutDevice("ds4_usb", 0x054C, 0x05C4); }

std::string MappingName(const MappingDatabase& database) {
  const FoundMapping found = database.Find(Ds4());
  if (!found.mapping.has_value()) return "none";
  return found.mapping->name + (found.from_file ? " (file)" : " (builtin)");
}

struct LookupCase {
  std::string name;
  std::vector<std::string> files;
  std::string expected;
  // Lines a lookup reads in full before and after the summary.
  std::size_t reads_before = 0;
  std::size_t reads_after = 0;
};

class LookupTest : public ::testing::TestWithParam<LookupCase> {};

TEST_P(LookupTest, FindsTheLastGoodLineBeforeAndAfterTheSummary) {
  const LookupCase& c = GetParam();
  MappingDatabase database;
  for (const std::string& file : c.files) database.AddFile("file", file, false);
  // Adding files reads none of their lines in full.
  EXPECT_EQ(database.lines_parsed(), 0u);

  EXPECT_EQ(MappingName(database), c.expected);
  EXPECT_EQ(database.lines_parsed(), c.reads_before);

  database.Summarize();
  const std::size_t summarized = database.lines_parsed();
  EXPECT_EQ(MappingName(database), c.expected);
  EXPECT_EQ(database.lines_parsed() - summarized, c.reads_after);
}

INSTANTIATE_TEST_SUITE_P(
    Files, LookupTest,
    ::testing::Values(
        LookupCase{"LaterLineWins",
                   {Line(kDs4, "Early", "a:b0") + Line(kDs4, "Late", "a:b3")},
                   "Late (file)",
                   1,
                   1},
        LookupCase{"LaterFileWins",
                   {Line(kDs4, "Early", "a:b0"), Line(kDs4, "Late", "a:b3")},
                   "Late (file)",
                   1,
                   1},
        // A line that does not read leaves the earlier one; after the
        // summary a lookup goes straight to the good one.
        LookupCase{"BadLaterLineKeepsTheEarlier",
                   {Line(kDs4, "Good", "a:b1") + Line(kDs4, "Bad", "a:bx")},
                   "Good (file)",
                   2,
                   1},
        LookupCase{"BadLineOfALaterFile",
                   {Line(kDs4, "Good", "a:b1"), Line(kDs4, "Bad", "a:h0")},
                   "Good (file)",
                   2,
                   1},
        LookupCase{"OnlyBadLinesLeaveTheTable",
                   {Line(kDs4, "Bad", "a:bx") + Line(kDs4, "Bad", "a:")},
                   "PS4 Controller (builtin)",
                   2,
                   0},
        // Never candidates: another platform's line, another driver's.
        LookupCase{"OtherPlatformLater",
                   {Line(kDs4, "Good", "a:b1") +
                    Line(kDs4, "Linux", "a:b2", "platform:Linux,")},
                   "Good (file)",
                   1,
                   1},
        LookupCase{"OtherDriverLater",
                   {Line(kDs4, "Good", "a:b1") +
                    Line("030000004c050000c405000000006800", "Hidapi", "a:b2")},
                   "Good (file)",
                   1,
                   1},
        // A line that names no platform is for every platform; the name's
        // CRC and the older GUID form name the same pad.
        LookupCase{
            "NoPlatformIsOurs",
            {Line(kDs4, "Good", "a:b1") + Line(kDs4, "Everywhere", "a:b2", "")},
            "Everywhere (file)",
            1,
            1},
        LookupCase{"OtherCrcSamePad",
                   {Line(kDs4, "Good", "a:b1") +
                    Line("0300abcd4c050000c405000000000000", "Crc", "a:b2")},
                   "Crc (file)",
                   1,
                   1},
        LookupCase{"OldFormSamePad",
                   {Line(kDs4, "Good", "a:b1") +
                    Line("4c05c405000000000000504944564944", "Old", "a:b2")},
                   "Old (file)",
                   1,
                   1},
        LookupCase{"OtherPadsLinesAreNotRead",
                   {Line("03000000341200007856000000000000", "Other", "a:b1")},
                   "PS4 Controller (builtin)",
                   0,
                   0}),
    [](const auto& info) { return info.param.name; });

struct FirstBadCase {
  std::string name;
  std::string file;
  std::size_t line;
  std::string reason;  // a part of it
};

class FirstBadLineTest : public ::testing::TestWithParam<FirstBadCase> {};

// A bad GUID is found as the file is added, a bad value only by the
// summary: the first bad line is the earlier of the two.
TEST_P(FirstBadLineTest, IsTheEarliestOfEitherKind) {
  const FirstBadCase& c = GetParam();
  MappingDatabase database;
  database.AddFile("file", c.file, false);
  database.Summarize();
  ASSERT_EQ(database.summaries().size(), 1u);
  const MappingFileSummary& summary = database.summaries()[0];
  EXPECT_EQ(summary.skipped, 2u);
  EXPECT_EQ(summary.used, 1u);
  EXPECT_EQ(summary.first_bad_line, c.line);
  EXPECT_NE(summary.first_bad_reason.find(c.reason), std::string::npos)
      << summary.first_bad_reason;
}

INSTANTIATE_TEST_SUITE_P(
    Files, FirstBadLineTest,
    ::testing::Values(FirstBadCase{"BadValueFirst",
                                   Line(kDs4, "Good", "a:b1") +
                                       Line(kDs4, "Bad", "a:bx") +
                                       Line("030000004c05", "Bad", "a:b1"),
                                   2, "bad value"},
                      FirstBadCase{"BadGuidFirst",
                                   Line(kDs4, "Good", "a:b1") +
                                       Line("030000004c05", "Bad", "a:b1") +
                                       Line(kDs4, "Bad", "a:bx"),
                                   2, "not 32 hexadecimal"},
                      FirstBadCase{"NoMappingFirst",
                                   Line(kDs4, "Good", "a:b1") + kDs4 + "\n" +
                                       Line(kDs4, "Bad", "leftx"),
                                   2, "no name and mapping"}),
    [](const auto& info) { return info.param.name; });

// Lookups on this thread while another reads the lines in full: every one
// finds the same line, whether the summary has finished or not.
TEST(MappingDatabaseTest, LookupsWhileTheSummaryRuns) {
  std::string file;
  for (int i = 0; i < 2000; ++i) {
    file += Line("03000000341200007856000000000000", "Other", "a:b1");
  }
  file += Line(kDs4, "Good", "a:b1") + Line(kDs4, "Bad", "a:bx");
  MappingDatabase database;
  database.AddFile("file", file, false);
  std::thread summary([&database] { database.Summarize(); });
  int lookups = 0;
  do {
    EXPECT_EQ(MappingName(database), "Good (file)");
    ++lookups;
  } while (!database.summarized());
  summary.join();
  EXPECT_EQ(MappingName(database), "Good (file)");
  EXPECT_EQ(database.summaries()[0].used, 2001u);
  EXPECT_GE(lookups, 1);
}

// Every key of the format names its control, and only the exact key does.
TEST(MappingKeyTest, EveryKeyAndNothingElse) {
  for (const StandardControlName& name : kStandardControlNames) {
    StandardControl control{};
    ASSERT_TRUE(FindMappingKey(name.mapping_key, &control)) << name.layout_key;
    EXPECT_EQ(control, name.control) << name.layout_key;
  }
  for (const char* other :
       {"", "misc1", "paddle1", "touchpad", "platform", "leftStick", "A",
        "lefttriggers", "eftx", "rightr", "dpu", "dpupp", "ab", "z"}) {
    StandardControl control{};
    EXPECT_FALSE(FindMappingKey(other, &control)) << other;
  }
}

}  // namespace
}  // namespace ostrel::test
