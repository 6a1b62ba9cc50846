// Reading the community mapping format: who a line is for, which lines are
// not ours, what each value names, and the lines that are rejected.
#include "manual_controls/mapping_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ostrel::test {
namespace {

constexpr char kDualShock4Guid[] = "030000004c050000c405000000000000";

// Wraps a GUID and a mapping into a full line with a fixed name and platform:Windows, so the
// outcome turns only on the GUID and the mapping; the trailing comma leaves an empty last field,
// which the cases below expect to be accepted.
std::string Line(const std::string& guid, const std::string& mapping) {
  return guid + ",Some Pad," + mapping + ",platform:Windows,";
}

// One row of the outcome table; name becomes the gtest case suffix, so it must be unique and made
// of letters, digits or underscores. vendor and product are compared only when outcome is
// kMapping, which is why the other rows pass 0.
struct OutcomeCase {
  std::string name;
  std::string line;
  LineOutcome outcome;
  uint16_t vendor;
  uint16_t product;
};

class LineOutcomeTest : public ::testing::TestWithParam<OutcomeCase> {};

TEST_P(LineOutcomeTest, SaysWhoTheLineIsFor) {
  const OutcomeCase& c = GetParam();
  const ParsedLine parsed = ParseMappingLine(c.line);
  // The parser's reason is printed on a mismatch, so an unexpected kBad shows why the line was
  // turned down.
  EXPECT_EQ(parsed.outcome, c.outcome) << parsed.reason;
  // Device ids are read only for kMapping lines; for every other outcome the fields are not
  // checked at all.
  if (c.outcome == LineOutcome::kMapping) {
    EXPECT_EQ(parsed.device.vendor, c.vendor);
    EXPECT_EQ(parsed.device.product, c.product);
  }
}

// In LongestLine the line inside the blanks is 32 + 10 + 4 + 4032 + 18 = 4096 bytes, exactly the
// limit that TooLong below passes by 64, so the spaces added at each end must not count. The
// platform cases pin the rule: only a field after the name whose key, trimmed of blanks, is
// exactly platform counts, and the last such field wins.
INSTANTIATE_TEST_SUITE_P(
    Lines, LineOutcomeTest,
    ::testing::Values(
        // Bus 3, vendor and product little-endian; the CRC in bytes 2 and 3
        // is ignored.
        OutcomeCase{"DirectInput", Line(kDualShock4Guid, "a:b1"),
                    LineOutcome::kMapping, 0x054C, 0x05C4},
        OutcomeCase{"NameCrcIgnored",
                    Line("0300abcd4c050000c405000000000000", "a:b1"),
                    LineOutcome::kMapping, 0x054C, 0x05C4},
        OutcomeCase{"UpperCaseHex",
                    Line("030000005E040000FD02000000000000", "a:b0"),
                    LineOutcome::kMapping, 0x045E, 0x02FD},
        // SDL before 2.0.5: vendor, product, then "PIDVID".
        OutcomeCase{"OldForm", Line("4c05c405000000000000504944564944", "a:b1"),
                    LineOutcome::kMapping, 0x054C, 0x05C4},
        OutcomeCase{"NoPlatformIsEveryPlatform",
                    std::string(kDualShock4Guid) + ",Pad,a:b1,",
                    LineOutcome::kMapping, 0x054C, 0x05C4},
        OutcomeCase{"WindowsLineEnd", Line(kDualShock4Guid, "a:b1") + "\r",
                    LineOutcome::kMapping, 0x054C, 0x05C4},
        // As long as a line may be, its blanks around it not counted.
        OutcomeCase{
            "LongestLine",
            " " + Line(kDualShock4Guid, "a:b1" + std::string(4032, ' ')) + " ",
            LineOutcome::kMapping, 0x054C, 0x05C4},
        // Byte 14 ('h', HIDAPI) or 15 set: another driver's numbering.
        OutcomeCase{"DriverByte",
                    Line("030000004c050000c405000000006800", "a:b0"),
                    LineOutcome::kOtherDriver, 0, 0},
        OutcomeCase{"DriverData",
                    Line("030000004c050000c405000000000001", "a:b0"),
                    LineOutcome::kOtherDriver, 0, 0},
        OutcomeCase{"BluetoothBus",
                    Line("050000004c050000c405000000000000", "a:b0"),
                    LineOutcome::kOtherDriver, 0, 0},
        OutcomeCase{"Version", Line("030000004c050000c405000011010000", "a:b0"),
                    LineOutcome::kOtherDriver, 0, 0},
        OutcomeCase{"NoIds", Line("03000000000000000000000000000000", "a:b0"),
                    LineOutcome::kOtherDriver, 0, 0},
        // The words SDL takes in place of a GUID, in any case: no vendor
        // and product of ours.
        OutcomeCase{"XInputWord", Line("xinput", "a:b0"),
                    LineOutcome::kOtherDriver, 0, 0},
        OutcomeCase{"XInputWordMixedCase", Line("XInput", "a:b0"),
                    LineOutcome::kOtherDriver, 0, 0},
        OutcomeCase{"DefaultWord", Line("default", "a:b0"),
                    LineOutcome::kOtherDriver, 0, 0},
        OutcomeCase{"DefaultWordUpperCase", Line("DEFAULT", "a:b0"),
                    LineOutcome::kOtherDriver, 0, 0},
        OutcomeCase{"EmscriptenWordMixedCase", Line("EmScripTen", "a:b0"),
                    LineOutcome::kOtherDriver, 0, 0},
        OutcomeCase{"WordWithBlanks", Line(" xInPuT\t", "a:b0"),
                    LineOutcome::kOtherDriver, 0, 0},
        // A word's line with a bad value is still not ours to judge.
        OutcomeCase{"WordWithBadValue", Line("xinput", "a:bx"),
                    LineOutcome::kOtherDriver, 0, 0},
        OutcomeCase{"Linux",
                    std::string(kDualShock4Guid) + ",Pad,a:b0,platform:Linux,",
                    LineOutcome::kOtherPlatform, 0, 0},
        // Only the field whose key is exactly "platform" names the
        // platform, the last such field if there are several.
        OutcomeCase{"KeyEndingInPlatform",
                    std::string(kDualShock4Guid) + ",Pad,a:b0,xplatform:Linux,",
                    LineOutcome::kMapping, 0x054C, 0x05C4},
        OutcomeCase{"KeyStartingWithPlatform",
                    std::string(kDualShock4Guid) + ",Pad,a:b0,platforms:Linux,",
                    LineOutcome::kMapping, 0x054C, 0x05C4},
        OutcomeCase{
            "PlatformInAValue",
            std::string(kDualShock4Guid) + ",Pad,a:b0,hint:platform:Linux,",
            LineOutcome::kMapping, 0x054C, 0x05C4},
        OutcomeCase{"PlatformAsTheName",
                    std::string(kDualShock4Guid) + ",platform:Linux,a:b0,",
                    LineOutcome::kMapping, 0x054C, 0x05C4},
        OutcomeCase{"WindowsBeforeAKeyEndingInPlatform",
                    std::string(kDualShock4Guid) +
                        ",Pad,a:b0,platform:Windows,xplatform:Linux,",
                    LineOutcome::kMapping, 0x054C, 0x05C4},
        OutcomeCase{"LinuxBeforeAKeyEndingInPlatform",
                    std::string(kDualShock4Guid) +
                        ",Pad,a:b0,platform:Linux,xplatform:Windows,",
                    LineOutcome::kOtherPlatform, 0, 0},
        OutcomeCase{"LastPlatformCounts",
                    std::string(kDualShock4Guid) +
                        ",Pad,a:b0,platform:Windows,platform:Linux,",
                    LineOutcome::kOtherPlatform, 0, 0},
        OutcomeCase{
            "BlanksAroundTheKey",
            std::string(kDualShock4Guid) + ",Pad,a:b0, platform :Linux,",
            LineOutcome::kOtherPlatform, 0, 0},
        // Another platform's line is not read further.
        OutcomeCase{"MalformedMacLine", "nonsense,Pad,a:zz,platform:Mac OS X,",
                    LineOutcome::kOtherPlatform, 0, 0},
        OutcomeCase{"Comment", "# a comment", LineOutcome::kBlankOrComment, 0,
                    0},
        OutcomeCase{"Blank", "  \r", LineOutcome::kBlankOrComment, 0, 0}),
    [](const auto& info) { return info.param.name; });

// Names one mapping value and the control slot it should fill; the value is spliced into Line, so
// it is read as part of a Windows line for the DualShock 4 GUID.
struct SourceCase {
  std::string name;
  std::string element;
  StandardControl control;
  MappingSource expected;
};

// Builds the expected source with every field set, so a case states only what differs from the
// defaults: whole axis, not inverted, no output half. For a usage, detail holds the page and usage
// the usage: "u2.c5" expects 0x02 and 0xC5, and "uC.224" expects 0x0C and 0x224, both parts read
// as hexadecimal.
MappingSource Source(SourceKind kind, uint16_t index, uint16_t detail = 0,
                     uint16_t usage = 0, AxisHalf half = AxisHalf::kWhole,
                     bool invert = false, bool output_half = false) {
  MappingSource source;
  source.kind = kind;
  source.index = index;
  source.detail = detail;
  source.usage = usage;
  source.half = half;
  source.invert = invert;
  source.output_half = output_half;
  return source;
}

// Compares all seven fields Source sets, so a parser that sets any field the case did not expect
// fails the comparison.
bool operator==(const MappingSource& a, const MappingSource& b) {
  return a.kind == b.kind && a.index == b.index && a.detail == b.detail &&
         a.usage == b.usage && a.half == b.half && a.invert == b.invert &&
         a.output_half == b.output_half;
}

class SourceTest : public ::testing::TestWithParam<SourceCase> {};

TEST_P(SourceTest, ReadsWhatTheValueNames) {
  const SourceCase& c = GetParam();
  // Every value goes through the full line parser, so a value that fails makes the whole line kBad
  // and the ASSERT stops before the controls are indexed.
  const ParsedLine parsed = ParseMappingLine(Line(kDualShock4Guid, c.element));
  ASSERT_EQ(parsed.outcome, LineOutcome::kMapping) << parsed.reason;
  // ControlIndex picks the control's slot; slots for controls the value does not name are not
  // checked here.
  EXPECT_TRUE(parsed.mapping.controls[ControlIndex(c.control)] == c.expected);
}

using SK = SourceKind;
using SC = StandardControl;
constexpr AxisHalf kPlus = AxisHalf::kPositive;
constexpr AxisHalf kMinus = AxisHalf::kNegative;
constexpr AxisHalf kWhole = AxisHalf::kWhole;

// Worked readings: "dpdown:h0.4" is hat 0 with mask 4 in detail; "+lefty:+a2" sets both the input
// half (kPlus) and output_half, while "+lefttrigger:a4" drops the key's sign and yields a plain
// whole axis; "a:b1,a:b5" keeps b5 because a later field for the same control replaces the earlier
// one.
INSTANTIATE_TEST_SUITE_P(
    Values, SourceTest,
    ::testing::Values(
        SourceCase{"Button", "a:b1", SC::kA, Source(SK::kButtonIndex, 1)},
        SourceCase{"LastButton", "guide:b65534", SC::kGuide,
                   Source(SK::kButtonIndex, 65534)},
        SourceCase{"Axis", "rightx:a2", SC::kRightX, Source(SK::kAxisIndex, 2)},
        SourceCase{"Hat", "dpdown:h0.4", SC::kDpadDown, Source(SK::kHat, 0, 4)},
        SourceCase{"PositiveHalf", "lefttrigger:+a2", SC::kLeftTrigger,
                   Source(SK::kAxisIndex, 2, 0, 0, kPlus)},
        SourceCase{"NegativeHalf", "righttrigger:-a2", SC::kRightTrigger,
                   Source(SK::kAxisIndex, 2, 0, 0, kMinus)},
        SourceCase{"Inverted", "lefttrigger:a3~", SC::kLeftTrigger,
                   Source(SK::kAxisIndex, 3, 0, 0, kWhole, true)},
        SourceCase{"InvertedHalf", "dpup:-a1~", SC::kDpadUp,
                   Source(SK::kAxisIndex, 1, 0, 0, kMinus, true)},
        // A half key: the stick is given in halves.
        SourceCase{"StickHalf", "+lefty:+a2", SC::kLeftY,
                   Source(SK::kAxisIndex, 2, 0, 0, kPlus, false, true)},
        // Triggers and buttons have no halves: SDL passes over the sign.
        SourceCase{"TriggerHalfKey", "+lefttrigger:a4", SC::kLeftTrigger,
                   Source(SK::kAxisIndex, 4)},
        SourceCase{"Usage", "lefttrigger:u2.c5", SC::kLeftTrigger,
                   Source(SK::kUsage, 0, 0x02, 0xC5)},
        SourceCase{"ConsumerUsage", "back:uC.224", SC::kBack,
                   Source(SK::kUsage, 0, 0x0C, 0x224)},
        SourceCase{"Spaces", " x : b2 ", SC::kX, Source(SK::kButtonIndex, 2)},
        SourceCase{"LaterWins", "a:b1,a:b5", SC::kA,
                   Source(SK::kButtonIndex, 5)}),
    [](const auto& info) { return info.param.name; });

// Keys outside the standard layout, including ones with odd characters such as sdk>= or a hint
// whose value holds ':' and '=', must be skipped without rejecting the line, and the second field
// is still taken as the name.
TEST(MappingLineTest, KeysTheLayoutDoesNotKnowArePassedOver) {
  const ParsedLine parsed = ParseMappingLine(
      std::string(kDualShock4Guid) +
      ",PS4 Controller,a:b1,misc1:b14,paddle1:b15,paddle4:b18,touchpad:b13,"
      "crc:abcd,hint:!SDL_GAMECONTROLLER_USE_BUTTON_LABELS:=1,sdk>=:29,"
      "face:abxy,type:ps4,platform:Windows,");
  ASSERT_EQ(parsed.outcome, LineOutcome::kMapping) << parsed.reason;
  EXPECT_EQ(parsed.mapping.name, "PS4 Controller");
  // Counts filled slots, each bool comparison adding 0 or 1; only a:b1 may fill one, so misc1, the
  // paddles and touchpad must not land in any slot.
  int named = 0;
  for (const MappingSource& source : parsed.mapping.controls) {
    named += source.kind != SourceKind::kNone;
  }
  EXPECT_EQ(named, 1);
}

// A line expected to be kBad, and text that must appear somewhere in its reason, so the wording
// around that text can change without breaking the case.
struct BadCase {
  std::string name;
  std::string line;
  std::string reason;  // a part of it
};

class BadLineTest : public ::testing::TestWithParam<BadCase> {};

TEST_P(BadLineTest, IsRejectedWithItsReason) {
  const ParsedLine parsed = ParseMappingLine(GetParam().line);
  EXPECT_EQ(parsed.outcome, LineOutcome::kBad);
  // The expected fragment only has to be contained in the reason; the full reason is printed when
  // it is missing.
  EXPECT_NE(parsed.reason.find(GetParam().reason), std::string::npos)
      << parsed.reason;
}

// Worked limits against the accepted cases: b65534 passes but b65535 fails, a2 passes but a256
// fails, mask 4 passes but 16 fails, usage 0x224 passes but 0x10000 fails, and a 20-digit axis
// number must be rejected rather than wrapped. TooLong is 32 + 10 + 4 + 4096 + 18 = 4160 bytes.
// The word cases show that only an exact, whole word is taken in place of the GUID; anything near
// one must meet the 32-hex-digit check.
INSTANTIATE_TEST_SUITE_P(
    Lines, BadLineTest,
    ::testing::Values(
        BadCase{"ShortGuid", Line("030000004c050000c4050000", "a:b1"),
                "not 32 hexadecimal"},
        BadCase{"NotHex", Line("0300000g4c050000c405000000000000", "a:b1"),
                "not 32 hexadecimal"},
        // Near the words SDL takes in place of a GUID, but none of them.
        BadCase{"LongerThanAWord", Line("xinputs", "a:b0"),
                "not 32 hexadecimal"},
        BadCase{"ShorterThanAWord", Line("defaul", "a:b0"),
                "not 32 hexadecimal"},
        BadCase{"WordWithinAWord", Line("x-input", "a:b0"),
                "not 32 hexadecimal"},
        BadCase{"TwoWords", Line("xinput default", "a:b0"),
                "not 32 hexadecimal"},
        BadCase{"NoMapping", std::string(kDualShock4Guid), "no name"},
        BadCase{"NoColon", Line(kDualShock4Guid, "a:b1,leftx"), "no ':'"},
        BadCase{"EmptyValue", Line(kDualShock4Guid, "a:"), "bad value"},
        BadCase{"UnknownKind", Line(kDualShock4Guid, "a:q1"), "bad value"},
        BadCase{"NoNumber", Line(kDualShock4Guid, "a:b"), "bad value"},
        BadCase{"NegativeButton", Line(kDualShock4Guid, "a:b-1"), "bad value"},
        BadCase{"TrailingText", Line(kDualShock4Guid, "a:b1x"), "bad value"},
        BadCase{"ButtonTooHigh", Line(kDualShock4Guid, "a:b65535"),
                "bad value"},
        BadCase{"Overflow",
                Line(kDualShock4Guid, "leftx:a99999999999999999999"),
                "bad value"},
        BadCase{"AxisTooHigh", Line(kDualShock4Guid, "leftx:a256"),
                "bad value"},
        BadCase{"HatWithoutMask", Line(kDualShock4Guid, "dpup:h0"),
                "bad value"},
        BadCase{"HatMaskTooHigh", Line(kDualShock4Guid, "dpup:h0.16"),
                "bad value"},
        BadCase{"HalfButton", Line(kDualShock4Guid, "a:+b1"), "bad value"},
        BadCase{"InvertedHat", Line(kDualShock4Guid, "dpup:h0.1~"),
                "bad value"},
        BadCase{"UsageNotHex", Line(kDualShock4Guid, "back:uc.22g"),
                "bad value"},
        BadCase{"UsageTooHigh", Line(kDualShock4Guid, "back:uc.10000"),
                "bad value"},
        // Longer than any real line: its pad would read it when found.
        BadCase{"TooLong",
                Line(kDualShock4Guid, "a:b1" + std::string(4096, ' ')),
                "longer than 4096 bytes"}),
    [](const auto& info) { return info.param.name; });

// The bad value is "b", then byte 0x01, then 100 sevens; the reason must quote it cut short (under
// 80 bytes in all), show the control byte as '?', and begin the quote with the opening quote mark
// before b.
TEST(MappingLineTest, AReasonQuotesLittleAndOnlyPrintableText) {
  const ParsedLine parsed = ParseMappingLine(
      Line(kDualShock4Guid, "a:b\x01" + std::string(100, '7')));
  ASSERT_EQ(parsed.outcome, LineOutcome::kBad);
  EXPECT_LT(parsed.reason.size(), 80u) << parsed.reason;
  EXPECT_EQ(parsed.reason.find('\x01'), std::string::npos);
  EXPECT_NE(parsed.reason.find("\"b?777"), std::string::npos) << parsed.reason;
}

}  // namespace
}  // namespace ostrel::test
