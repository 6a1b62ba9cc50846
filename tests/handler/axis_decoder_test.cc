// Ordinary axes: sign, centre detection, normalisation, clamping and the
// change threshold.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <climits>
#include <optional>
#include <string>
#include <vector>

#include "tests/handler/gamepad_fixture.h"

namespace ostrel::test {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

constexpr USAGE kX = 0x30;  // axis 0, centred from discovery on
constexpr USAGE kZ = 0x32;  // axis 17, a trigger until its first sample

// One axis, its field right after the report ID; the first value is the
// device's baseline, the second one decides the event.
struct AxisCase {
  std::string name;
  USAGE usage;
  LONG min;
  LONG max;
  int bits;
  ULONG first;
  ULONG later;
  std::optional<double> sent;  // the event's value; none: no event
};

void PrintTo(const AxisCase& c, std::ostream* out) { *out << c.name; }

std::vector<BYTE> Report(ULONG value, int bits) {
  std::vector<BYTE> report = {0};
  for (int i = 0; i < bits / 8; ++i) {
    report.push_back(static_cast<BYTE>(value >> (8 * i)));
  }
  return report;
}

class AxisNormalisationTest : public GamepadHandlerTest,
                              public ::testing::WithParamInterface<AxisCase> {};

TEST_P(AxisNormalisationTest, SendsTheNormalisedChange) {
  const AxisCase& c = GetParam();
  ScriptedDevice script;
  script.value_caps = {
      ValueCap(c.usage, c.min, c.max, static_cast<USHORT>(c.bits))};
  script.values = {{c.usage, 1, c.bits}};
  const HANDLE device = AddDevice(script);

  SendReport(device, Report(c.first, c.bits));
  SendReport(device, Report(c.later, c.bits));

  const int32_t axis_id = c.usage == kX ? 0 : 17;
  if (c.sent) {
    EXPECT_THAT(Events(), ElementsAre(Axis(0, axis_id, *c.sent)));
  } else {
    EXPECT_THAT(Events(), IsEmpty());
  }
}

INSTANTIATE_TEST_SUITE_P(
    Axes, AxisNormalisationTest,
    ::testing::Values(
        // Threshold 0.005 on the normalised value.
        AxisCase{"8-bit trigger, one step: 1/255 is below", kZ, 0, 255, 8, 0, 1,
                 std::nullopt},
        AxisCase{"8-bit trigger, two steps", kZ, 0, 255, 8, 0, 2, 2.0 / 255},
        // 1/200 is 0.005 in double precision too: a change of exactly the
        // threshold is not larger than it. 1/199 is.
        AxisCase{"trigger 0..200, one step is exactly the threshold", kZ, 0,
                 200, 8, 0, 1, std::nullopt},
        AxisCase{"trigger 0..199, one step is just above", kZ, 0, 199, 8, 0, 1,
                 1.0 / 199},
        AxisCase{"centred 0..400, one step is exactly the threshold", kZ, 0,
                 400, 16, 200, 201, std::nullopt},
        AxisCase{"centred 0..398, one step is just above", kZ, 0, 398, 16, 199,
                 200, 1.0 / 199},
        AxisCase{"8-bit stick, one step: 1/127.5 is above", kX, 0, 255, 8, 128,
                 129, (129 - 127.5) / 127.5},
        AxisCase{"16-bit stick, 163 steps is below", kX, -32768, 32767, 16, 0,
                 163, std::nullopt},
        AxisCase{"16-bit stick, 164 steps", kX, -32768, 32767, 16, 0, 164,
                 (164 + 0.5) / 32767.5},
        AxisCase{"16-bit stick, 164 steps below zero", kX, -32768, 32767, 16, 0,
                 0x10000 - 164, (-164 + 0.5) / 32767.5},
        // Centre detection on the first sample: closer to the midpoint than
        // 0.3 of the half range, strictly. Afterwards 0 reads -1 on a
        // centred axis and 0 on a trigger.
        AxisCase{"0..20, first 7 stays a trigger", kZ, 0, 20, 8, 7, 0, 0.0},
        AxisCase{"0..20, first 8 is centred", kZ, 0, 20, 8, 8, 0, -1.0},
        AxisCase{"0..20, first 12 is centred", kZ, 0, 20, 8, 12, 0, -1.0},
        AxisCase{"0..20, first 13 stays a trigger", kZ, 0, 20, 8, 13, 0, 0.0},
        AxisCase{"0..255, first 89 stays a trigger", kZ, 0, 255, 8, 89, 0, 0.0},
        AxisCase{"0..255, first 90 is centred", kZ, 0, 255, 8, 90, 0, -1.0},
        AxisCase{"0..255, first 165 is centred", kZ, 0, 255, 8, 165, 0, -1.0},
        AxisCase{"0..255, first 166 stays a trigger", kZ, 0, 255, 8, 166, 0,
                 0.0},
        AxisCase{"trigger at its minimum, then full", kZ, 0, 255, 8, 0, 255,
                 1.0},
        AxisCase{"trigger beyond its maximum clamps", kZ, 0, 100, 8, 0, 200,
                 1.0},
        // A first sample at the maximum is far from the midpoint: still a
        // trigger, which reads nothing below 0.
        AxisCase{"trigger below its minimum clamps at 0", kZ, 10, 255, 8, 255,
                 5, 0.0},
        // Signed fields are sign-extended from their bit size.
        AxisCase{"-127..127 reading 0x80 is -128, clamped", kX, -127, 127, 8, 0,
                 0x80, -1.0},
        AxisCase{"-127..127 reading 0x81 is -127", kX, -127, 127, 8, 0, 0x81,
                 -1.0},
        AxisCase{"-127..127 reading 0x7F", kX, -127, 127, 8, 0, 0x7F, 1.0},
        AxisCase{"minimum equals maximum never changes", kX, 5, 5, 8, 5, 200,
                 std::nullopt},
        // XInput pads: 16-bit fields declared 0..-1, meaning 0..65535. Their
        // combined trigger axis on Z rests in the middle.
        AxisCase{"stick declared 0..-1, full right", kX, 0, -1, 16, 32768,
                 65535, 1.0},
        AxisCase{"Z declared 0..-1 resting in the middle is centred", kZ, 0, -1,
                 16, 32768, 0, -1.0},
        // 32-bit fields whose range does not fit a signed 32-bit width.
        AxisCase{"full 32-bit stick", kX, INT_MIN, INT_MAX, 32, 0, 0x7FFFFFFFu,
                 1.0},
        AxisCase{"full 32-bit trigger, halfway", kZ, INT_MIN, INT_MAX, 32,
                 0x80000000u, 0, 2147483648.0 / 4294967295.0}),
    CaseName());

// The stored value is that of the last reported change, so a slow drift is
// reported once it adds up to more than the threshold.
TEST_F(GamepadHandlerTest, ThresholdIsMeasuredFromTheLastReportedValue) {
  const HANDLE device = AddDevice(StandardPad());
  PadState state;
  for (BYTE z : {0, 1, 2, 3}) {
    state.z = z;
    SendPad(device, state);
  }
  EXPECT_THAT(Events(), ElementsAre(Axis(0, 17, 2.0 / 255)));
}

// Descriptors of one usage share its stored value: the one that reads first
// stores it and runs centre detection; the other compares against that value
// from the start and never runs the detection.
TEST_F(GamepadHandlerTest, DescriptorsOfOneUsageShareTheStoredValue) {
  ScriptedDevice script;
  script.value_caps = {ValueCap(kX, 0, 255, 8), ValueCap(kX, 0, 1023, 16),
                       ValueCap(kZ, 0, 255, 8), ValueCap(kZ, 0, 20, 8)};
  script.values = {{kX, 1, 8}, {kZ, 2, 8}};
  const HANDLE device = AddDevice(script);

  SendReport(device, {0, 128, 10});
  SendReport(device, {0, 200, 10});

  const GamepadDevice* record = handler->LookupDevice(device);
  EXPECT_FALSE(record->state.centred[3]);
  EXPECT_THAT(Events(), ElementsAre(Axis(0, 0, (200 - 127.5) / 127.5)));
}

// The sharing goes by usage, not by position: other descriptors between two
// of one usage change nothing, and keep stored values of their own.
TEST_F(GamepadHandlerTest, SharedStoredValueFollowsTheUsageNotThePosition) {
  constexpr USAGE kHat = 0x39;
  ScriptedDevice script;
  script.value_caps = {ValueCap(kX, 0, 255, 8), ValueCap(kHat, 0, 7, 4),
                       ValueCap(kZ, 0, 255, 8), ValueCap(kX, 0, 1023, 16)};
  script.values = {{kX, 1, 8}, {kHat, 2, 4}, {kZ, 3, 8}};
  const HANDLE device = AddDevice(script);

  SendReport(device, {0, 128, 8, 0});
  SendReport(device, {0, 200, 8, 0});    // X, once: the second X is level
  SendReport(device, {0, 200, 8, 100});  // Z against its own first sample

  EXPECT_THAT(Events(), ElementsAre(Axis(0, 0, (200 - 127.5) / 127.5),
                                    Axis(0, 17, 100 / 255.0)));
}

// An axis with no range reads 0.0 whatever its raw value, also for the first
// sample of a usage that turns up after the baseline, which is sent without
// a threshold. A centred and a trigger axis, one reading its only value and
// one reading a value outside its range.
TEST_F(GamepadHandlerTest, AxisWithoutARangeFirstSeenLaterSendsZero) {
  ScriptedDevice script;
  script.value_caps = {ValueCap(kX, 5, 5, 8), ValueCap(kZ, 5, 5, 8)};
  script.values = {{kX, 1, 8, /*report_id=*/1}, {kZ, 2, 8, /*report_id=*/1}};
  const HANDLE device = AddDevice(script);

  SendReport(device, {2, 0, 0});  // the baseline carries neither axis
  SendReport(device, {1, 200, 5});
  EXPECT_THAT(Events(), ElementsAre(Axis(0, 0, 0.0), Axis(0, 17, 0.0)));

  SendReport(device, {1, 5, 200});
  EXPECT_THAT(Events(), IsEmpty());
}

TEST_F(GamepadHandlerTest, FailedReadLeavesTheAxisAlone) {
  ScriptedDevice script;
  script.value_caps = {ValueCap(kZ, 0, 255, 8)};
  script.values = {{kZ, 1, 8, /*report_id=*/1}};
  const HANDLE device = AddDevice(script);

  SendReport(device, {2, 128});  // no Z: not even its first sample
  SendReport(device, {1, 128});  // first sample: centred, sent at once
  SendReport(device, {2, 0});
  SendReport(device, {1, 128});

  EXPECT_THAT(Events(), ElementsAre(Axis(0, 17, (128 - 127.5) / 127.5)));
  EXPECT_TRUE(handler->LookupDevice(device)->state.centred[0]);
}

}  // namespace
}  // namespace ostrel::test
