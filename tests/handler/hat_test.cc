// The hat switch: raw values to directions, and directions to D-pad keys.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/handler/gamepad_fixture.h"

namespace ostrel::test {
namespace {

using ::testing::ElementsAreArray;
using ::testing::IsEmpty;

constexpr BYTE kCentred = 8;  // the standard pad's null state
constexpr int32_t kUp = 19, kDown = 20, kLeft = 21, kRight = 22;

struct HatTransition {
  BYTE from;
  BYTE to;
  std::vector<Event> sent;
};

void PrintTo(const HatTransition& t, std::ostream* out) {
  *out << "hat " << int{t.from} << " -> " << int{t.to};
}

class HatTransitionTest : public GamepadHandlerTest,
                          public ::testing::WithParamInterface<HatTransition> {
};

TEST_P(HatTransitionTest, SendsTheChangedKeysInKeyOrder) {
  const HANDLE device = AddDevice(StandardPad());
  PadState state;
  SendPad(device, state);  // baseline: centred
  state.hat = GetParam().from;
  SendPad(device, state);
  Events();

  state.hat = GetParam().to;
  SendPad(device, state);

  EXPECT_THAT(Events(), ElementsAreArray(GetParam().sent));
}

// Directions: 0 up, then clockwise in steps of 45 degrees.
INSTANTIATE_TEST_SUITE_P(
    Transitions, HatTransitionTest,
    ::testing::Values(
        HatTransition{kCentred, 0, {Down(0, kUp)}},
        HatTransition{kCentred, 1, {Down(0, kUp), Down(0, kRight)}},
        HatTransition{kCentred, 2, {Down(0, kRight)}},
        HatTransition{kCentred, 3, {Down(0, kDown), Down(0, kRight)}},
        HatTransition{kCentred, 4, {Down(0, kDown)}},
        HatTransition{kCentred, 5, {Down(0, kDown), Down(0, kLeft)}},
        HatTransition{kCentred, 6, {Down(0, kLeft)}},
        HatTransition{kCentred, 7, {Down(0, kUp), Down(0, kLeft)}},
        HatTransition{0, 2, {Up(0, kUp), Down(0, kRight)}},
        HatTransition{3, kCentred, {Up(0, kDown), Up(0, kRight)}},
        HatTransition{7, kCentred, {Up(0, kUp), Up(0, kLeft)}},
        HatTransition{0, 1, {Down(0, kRight)}},
        HatTransition{
            1, 5, {Up(0, kUp), Down(0, kDown), Down(0, kLeft), Up(0, kRight)}},
        HatTransition{7, 0, {Up(0, kLeft)}}, HatTransition{6, 6, {}},
        HatTransition{4, 15, {Up(0, kDown)}}),  // 15: out of range
    [](const ::testing::TestParamInfo<HatTransition>& info) {
      return "From" + std::to_string(info.param.from) + "To" +
             std::to_string(info.param.to);
    });

// How a raw hat value becomes a direction, seen from the hat held up.
struct HatValueCase {
  std::string name;
  LONG min;
  LONG max;
  int bits;
  ULONG up;  // the raw value of direction 0
  ULONG value;
  std::vector<Event> sent;  // against the hat held up
};

void PrintTo(const HatValueCase& c, std::ostream* out) { *out << c.name; }

class HatValueTest : public GamepadHandlerTest,
                     public ::testing::WithParamInterface<HatValueCase> {};

TEST_P(HatValueTest, ReadsTheDirection) {
  const HatValueCase& c = GetParam();
  ScriptedDevice script;
  script.value_caps = {
      ValueCap(0x39, c.min, c.max, static_cast<USHORT>(c.bits))};
  script.values = {{0x39, 1, c.bits}};
  const HANDLE device = AddDevice(script);
  const auto report = [&](ULONG value) {
    return std::vector<BYTE>{0, static_cast<BYTE>(value),
                             static_cast<BYTE>(value >> 8)};
  };
  SendReport(device, report(c.up));
  SendReport(device, report(c.value));

  EXPECT_THAT(Events(), ElementsAreArray(c.sent));
}

INSTANTIATE_TEST_SUITE_P(
    Values, HatValueTest,
    ::testing::Values(
        // Microsoft pads: 1..8 in 4 bits, 0 is the null state. 8 is up and
        // left, not a negative value.
        HatValueCase{
            "1..8 reading 8 is up and left", 1, 8, 4, 1, 8, {Down(0, kLeft)}},
        HatValueCase{"1..8 reading 5 is down",
                     1,
                     8,
                     4,
                     1,
                     5,
                     {Up(0, kUp), Down(0, kDown)}},
        HatValueCase{"1..8 reading 0 is centred", 1, 8, 4, 1, 0, {Up(0, kUp)}},
        HatValueCase{"1..8 reading 9 is centred", 1, 8, 4, 1, 9, {Up(0, kUp)}},
        HatValueCase{
            "0..7 reading 7 is up and left", 0, 7, 4, 0, 7, {Down(0, kLeft)}},
        HatValueCase{"0..7 reading 8 is centred", 0, 7, 4, 0, 8, {Up(0, kUp)}},
        HatValueCase{
            "0..7 reading 15 is centred", 0, 7, 4, 0, 15, {Up(0, kUp)}},
        HatValueCase{"-4..3 reading 0xF (-1) is direction 3",
                     -4,
                     3,
                     4,
                     0xC,
                     0xF,
                     {Up(0, kUp), Down(0, kDown), Down(0, kRight)}},
        HatValueCase{"0..239 in 16 bits reading 7 is up and left",
                     0,
                     239,
                     16,
                     0,
                     7,
                     {Down(0, kLeft)}},
        HatValueCase{
            "0..239 reading 8 is centred", 0, 239, 16, 0, 8, {Up(0, kUp)}}),
    CaseName());

TEST_F(GamepadHandlerTest, HatHeldAtTheFirstReportSendsOnlyItsRelease) {
  const HANDLE device = AddDevice(StandardPad());
  PadState state;
  state.hat = 5;
  SendPad(device, state);
  EXPECT_THAT(Events(), IsEmpty());

  state.hat = kCentred;
  SendPad(device, state);
  EXPECT_THAT(Events(), ElementsAreArray({Up(0, kDown), Up(0, kLeft)}));
}

// Two hat descriptors read one field with different ranges: raw 2 is right
// for the 0..7 hat and up and right for the 1..8 hat. They keep one last
// direction between them, so each measures its change against the other,
// and a report that repeats the same value still moves the D-pad.
TEST_F(GamepadHandlerTest, HatsOfADeviceShareOneLastDirection) {
  ScriptedDevice script;
  script.value_caps = {ValueCap(0x39, 0, 7, 4), ValueCap(0x39, 1, 8, 4)};
  script.values = {{0x39, 1, 4}};
  const HANDLE device = AddDevice(script);

  SendReport(device, {0, 2});  // baseline: right, then up and right
  EXPECT_THAT(Events(), IsEmpty());

  SendReport(device, {0, 2});
  EXPECT_THAT(Events(), ElementsAreArray({Up(0, kUp), Down(0, kUp)}));

  // Raw 0: up for the first hat, below the range (centred) for the second.
  SendReport(device, {0, 0});
  EXPECT_THAT(Events(), ElementsAreArray({Up(0, kRight), Up(0, kUp)}));
}

TEST_F(GamepadHandlerTest, HatWorksOnADeviceWithoutButtons) {
  ScriptedDevice script = StandardPad();
  script.button_caps = 0;
  const HANDLE device = AddDevice(script);
  PadState state;
  state.buttons = {1};
  SendPad(device, state);
  state.hat = 0;
  state.buttons = {};
  SendPad(device, state);

  EXPECT_THAT(Events(), ElementsAreArray({Down(0, kUp)}));
  EXPECT_THAT(parser.button_reports(), IsEmpty());
}

}  // namespace
}  // namespace ostrel::test
