// Reports that repeat an earlier one byte for byte: their parse is skipped
// only where it could not send or change anything.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "manual_controls/report_repeats.h"
#include "tests/handler/gamepad_fixture.h"
#include "tests/support/xbox_collection.h"

namespace ostrel::test {
namespace {

using ::testing::ElementsAreArray;

constexpr double Centred(int raw) { return (raw - 127.5) / 127.5; }

// X in report 1 and Y in report 2, both at byte 1, so that two reports of
// different IDs can carry the same bytes after their ID.
ScriptedDevice TwoReportPad() {
  ScriptedDevice pad;
  pad.value_caps = {ValueCap(0x30, 0, 255, 8), ValueCap(0x31, 0, 255, 8)};
  pad.values = {{0x30, 1, 8, /*report_id=*/1}, {0x31, 1, 8, /*report_id=*/2}};
  return pad;
}

// X named twice: 0..255 and -127..127 over one 8-bit field. The two
// descriptors read one raw value differently, so every report that carries
// a value above 127 moves X back and forth, and sends, however often it
// comes.
ScriptedDevice SeesawPad() {
  ScriptedDevice pad;
  pad.value_caps = {ValueCap(0x30, 0, 255, 8), ValueCap(0x30, -127, 127, 8)};
  pad.values = {{0x30, 1, 8}};
  return pad;
}

// Report 1: [1] X; [2] buttons 1 and 2 in bits 0 and 1, and a vendor-defined
// counter in bits 2 to 7, as a DualShock 4 packs its last buttons beside its
// report counter; [3] a vendor-defined byte.
ScriptedDevice CounterPad() {
  ScriptedDevice pad;
  pad.input_report_length = 4;
  HIDP_VALUE_CAPS x = ValueCap(0x30, 0, 255, 8);
  HIDP_VALUE_CAPS counter = ValueCap(0x20, 0, 63, 6, 0xFF00);
  HIDP_VALUE_CAPS vendor = ValueCap(0x21, 0, 255, 8, 0xFF00);
  for (HIDP_VALUE_CAPS* caps : {&x, &counter, &vendor}) caps->ReportID = 1;
  pad.value_caps = {x, counter, vendor};
  pad.values = {{0x30, 1, 8, 1},
                {0x20, 2, 6, 1, 0xFF00, /*first_bit=*/2},
                {0x21, 3, 8, 1, 0xFF00}};
  pad.button_caps_list = {ButtonRangeCap(1, 2, /*report_id=*/1)};
  pad.button_caps = 1;
  pad.max_usage_list_length = 2;
  pad.button_report_id = 1;
  pad.button_offset = 2;
  pad.button_slots = 2;
  pad.button_bits = true;
  return pad;
}

// The same pad where the parser cannot tell where its buttons lie.
ScriptedDevice CounterPadWithoutButtonCaps() {
  ScriptedDevice pad = CounterPad();
  pad.button_caps_list.clear();
  return pad;
}

// The same pad whose buttons are an array of indices.
ScriptedDevice CounterPadWithButtonArray() {
  ScriptedDevice pad = CounterPad();
  pad.button_caps_list[0].BitField = 0x00;  // Data, Array, Absolute
  return pad;
}

// Two sliders, one usage, told apart by data index: [1] slider (data
// index 0), [2] slider (data index 1). The parser, asked by usage, writes
// only the first of them.
ScriptedDevice TwoSliderPad() {
  ScriptedDevice pad;
  pad.input_report_length = 3;
  pad.value_caps = {ValueCap(0x36, 0, 255, 8), ValueCap(0x36, 0, 255, 8)};
  pad.value_caps[1].NotRange.DataIndex = 1;
  pad.values = {{0x36, 1, 8}, {0x36, 2, 8, 0, 0x01, 0, /*data_index=*/1}};
  return pad;
}

// The corpus's Xbox 360 XInput collection, whose hat is 1..8 in four bits
// with 0 at rest; laid out as XboxReport writes it, with the lengths and
// button capabilities that let the parser place every field.
ScriptedDevice XboxPad() {
  ScriptedDevice pad = XInputCollection(OSTREL_CORPUS_DIR);
  pad.input_report_length = static_cast<USHORT>(XboxReport({}).size());
  pad.button_caps_list = {ButtonRangeCap(1, 16)};
  return pad;
}

struct RepeatCase {
  std::string name;
  ScriptedDevice (*pad)();
  std::vector<std::vector<BYTE>> reports;  // one packet each
  std::vector<Event> events;
  // The parser's value and data reads: the reports parsed, times the reads
  // each takes.
  int reads;
  bool extended = false;  // the extended stream listens
};

void PrintTo(const RepeatCase& c, std::ostream* out) { *out << c.name; }

class RepeatedReportTest : public GamepadHandlerTest,
                           public ::testing::WithParamInterface<RepeatCase> {};

TEST_P(RepeatedReportTest, SendsWhatADecodeWouldSend) {
  const RepeatCase& c = GetParam();
  if (c.extended) {
    ASSERT_TRUE(dart.ListenExtended().success);
  }
  const HANDLE device = AddDevice(c.pad());

  for (const auto& report : c.reports) SendReport(device, report);

  EXPECT_THAT(Events(), ElementsAreArray(c.events));
  EXPECT_EQ(parser.value_reads() + parser.data_reads(), c.reads);
}

INSTANTIATE_TEST_SUITE_P(
    Reports, RepeatedReportTest,
    ::testing::Values(
        // The baseline changes the state; its first repeat is parsed and
        // changes nothing; later repeats are not parsed.
        RepeatCase{"repeats of a report at rest are not parsed",
                   TwoReportPad,
                   {{1, 100}, {1, 100}, {1, 100}, {1, 100}},
                   {},
                   2 * 2},
        RepeatCase{"a report of another ID with the same bytes after its ID",
                   TwoReportPad,
                   {{1, 100}, {1, 100}, {2, 100}},
                   {Axis(0, 1, Centred(100))},
                   3 * 2},
        RepeatCase{"a repeat that would move something is parsed",
                   SeesawPad,
                   {{0, 200}, {0, 200}, {0, 200}},
                   {Axis(0, 0, Centred(200)), Axis(0, 0, -56 / 127.0),
                    Axis(0, 0, Centred(200)), Axis(0, 0, -56 / 127.0)},
                   3 * 2},
        // The baseline, then one parse that changes nothing; after that the
        // counter and the vendor byte may move as they like.
        RepeatCase{"reports that differ only in vendor-defined bits",
                   CounterPad,
                   {{1, 100, 0x04, 7},
                    {1, 100, 0x08, 8},
                    {1, 100, 0x0C, 9},
                    {1, 100, 0xFC, 10}},
                   {},
                   2},
        RepeatCase{"a button beside the counter is read",
                   CounterPad,
                   {{1, 100, 0x04, 0}, {1, 100, 0x08, 0}, {1, 100, 0x0A, 0}},
                   {Down(0, 97)},
                   3},
        RepeatCase{"the axis is read",
                   CounterPad,
                   {{1, 100, 0x04, 0}, {1, 100, 0x08, 0}, {1, 101, 0x0C, 0}},
                   {Axis(0, 0, Centred(101))},
                   3},
        // Every bit of a field is compared, its top one too: 100 and 228
        // differ in bit 7 alone.
        RepeatCase{"the top bit of the axis is read",
                   CounterPad,
                   {{1, 100, 0x04, 0}, {1, 100, 0x08, 0}, {1, 228, 0x0C, 0}},
                   {Axis(0, 0, Centred(228))},
                   3},
        // Rest (0) and up-left (8) differ in the hat nibble's top bit alone.
        RepeatCase{"a hat of 1 to 8 from rest to up left",
                   XboxPad,
                   {XboxReport({}), XboxReport({}), XboxReport({0, 0, {}, 8})},
                   {Down(0, 19), Down(0, 21)},
                   3 * 6},
        // Named by usage, only the first slider could be placed: the
        // report is compared whole, and the second slider moving alone is
        // seen.
        RepeatCase{"two fields of one usage: whole reports compared",
                   TwoSliderPad,
                   {{0, 0, 0}, {0, 0, 0}, {0, 0, 255}},
                   {Axis(0, 32, 1.0)},
                   3,
                   true},
        RepeatCase{"fields the parser cannot place: whole reports compared",
                   CounterPadWithoutButtonCaps,
                   {{1, 100, 0x04, 0}, {1, 100, 0x08, 0}, {1, 100, 0x0C, 0}},
                   {},
                   3},
        RepeatCase{"an array of button indices: whole reports compared",
                   CounterPadWithButtonArray,
                   {{1, 100, 0x04, 0}, {1, 100, 0x08, 0}, {1, 100, 0x0C, 0}},
                   {},
                   3}),
    CaseName());

// The rule on its own: a report is a repeat while nothing has changed since
// a decode of the same bytes changed nothing.
TEST(ReportRepeatsTest, KeepsReportsThatChangedNothingUntilAChange) {
  const BYTE a[] = {1, 10, 20};
  const BYTE a_again[] = {1, 10, 20};
  const BYTE b[] = {2, 10, 20};
  const BYTE longer[] = {1, 10, 20, 0};
  ReportRepeats repeats;

  EXPECT_FALSE(repeats.Repeats(a, 3));
  repeats.Decoded(a, 3, /*changed_state=*/true);
  EXPECT_FALSE(repeats.Repeats(a_again, 3));

  repeats.Decoded(a, 3, false);
  EXPECT_TRUE(repeats.Repeats(a_again, 3));
  EXPECT_FALSE(repeats.Repeats(b, 3));
  EXPECT_FALSE(repeats.Repeats(longer, 4));

  repeats.Decoded(b, 3, false);  // another ID is kept beside it
  EXPECT_TRUE(repeats.Repeats(a_again, 3));
  EXPECT_TRUE(repeats.Repeats(b, 3));

  repeats.Decoded(longer, 4, true);  // a change makes every kept one stale
  EXPECT_FALSE(repeats.Repeats(a_again, 3));
  EXPECT_FALSE(repeats.Repeats(b, 3));
}

}  // namespace
}  // namespace ostrel::test
