// Buttons: key codes, presses before releases, and reports without buttons.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/handler/gamepad_fixture.h"

namespace ostrel::test {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;

// Usages 1 to 12 map to fixed key codes, though not in usage order: 3 skips to 99, 9 and 10 are
// swapped (109, 108), and 11 and 12 go to 106 and 107. Usage 0, 13 and above all give -1.
TEST(MapButtonUsageTest, GamePadKeyCodes) {
  struct {
    USAGE usage;
    int32_t key_code;
  } const cases[] = {{0, -1},   {1, 96},   {2, 97},     {3, 99},  {4, 100},
                     {5, 102},  {6, 103},  {7, 104},    {8, 105}, {9, 109},
                     {10, 108}, {11, 106}, {12, 107},   {13, -1}, {98, -1},
                     {255, -1}, {256, -1}, {0xFFFF, -1}};
  for (const auto& c : cases) {
    EXPECT_EQ(MapButtonUsage(c.usage), c.key_code) << "usage " << c.usage;
  }
}

// held_before sets the baseline, held_now is the next report, and sent lists the events expected
// from that transition, in order.
struct ButtonCase {
  std::string name;
  std::vector<BYTE> held_before;
  std::vector<BYTE> held_now;
  std::vector<Event> sent;
};

void PrintTo(const ButtonCase& c, std::ostream* out) { *out << c.name; }

class ButtonTransitionTest : public GamepadHandlerTest,
                             public ::testing::WithParamInterface<ButtonCase> {
};

// The first report only records the held buttons without sending events. Events() then drains the
// baseline, so only the transition is checked. Presses come before releases, each in ascending
// usage order whatever order the report lists them in: {5, 2} gives 97 and then 102.
TEST_P(ButtonTransitionTest, SendsPressesThenReleasesByUsage) {
  const HANDLE device = AddDevice(StandardPad());
  PadState state;
  state.buttons = GetParam().held_before;
  SendPad(device, state);  // baseline
  Events();

  state.buttons = GetParam().held_now;
  SendPad(device, state);

  EXPECT_THAT(Events(), ElementsAreArray(GetParam().sent));
}

// The last two cases show buttons without a key code are tracked but never sent: releasing 13 and
// 2 together sends only Up(0, 97).
INSTANTIATE_TEST_SUITE_P(
    Buttons, ButtonTransitionTest,
    ::testing::Values(
        ButtonCase{"2 and 5 pressed", {}, {5, 2}, {Down(0, 97), Down(0, 102)}},
        ButtonCase{"3 released while 4 is pressed",
                   {3},
                   {4},
                   {Down(0, 100), Up(0, 99)}},
        ButtonCase{"9 and 10 go by usage, not key code",
                   {},
                   {10, 9},
                   {Down(0, 109), Down(0, 108)}},
        ButtonCase{"the four shoulder and trigger buttons",
                   {},
                   {8, 6, 7, 5},
                   {Down(0, 102), Down(0, 103), Down(0, 104), Down(0, 105)}},
        ButtonCase{"thumb-stick buttons released",
                   {11, 12},
                   {},
                   {Up(0, 106), Up(0, 107)}},
        ButtonCase{
            "a usage listed twice is one press", {}, {1, 1}, {Down(0, 96)}},
        ButtonCase{"everything released", {1, 4}, {}, {Up(0, 96), Up(0, 100)}},
        ButtonCase{"held and still held", {1}, {1}, {}},
        ButtonCase{"13 and above have no key code", {}, {13, 200}, {}},
        ButtonCase{"released without a key code", {13, 2}, {}, {Up(0, 97)}}),
    CaseName());

// Usage 13 has no key code, yet it is kept in the pressed set so a later release is matched
// against it.
TEST_F(GamepadHandlerTest, ButtonsWithoutKeyCodeAreStillTracked) {
  const HANDLE device = AddDevice(StandardPad());
  PadState state;
  SendPad(device, state);
  state.buttons = {13};
  SendPad(device, state);

  EXPECT_THAT(handler->LookupDevice(device)->state.pressed, ElementsAre(13));
  EXPECT_THAT(Events(), IsEmpty());
}

// Buttons held at the first report send no Down. The repeated report changes nothing, and
// releasing usage 1 afterwards sends Up with key code 96.
TEST_F(GamepadHandlerTest, ButtonsHeldAtTheFirstReportAreTheBaseline) {
  const HANDLE device = AddDevice(StandardPad());
  PadState state;
  state.buttons = {1, 2};
  SendPad(device, state);
  SendPad(device, state);
  EXPECT_THAT(Events(), IsEmpty());

  state.buttons = {2};
  SendPad(device, state);
  EXPECT_THAT(Events(), ElementsAre(Up(0, 96)));
}

// With no button caps the parser is never asked for buttons, so a held usage 1 leaves the pressed
// set empty and sends nothing.
TEST_F(GamepadHandlerTest, DeviceWithoutButtonCapsNeverParsesButtons) {
  ScriptedDevice script = StandardPad();
  script.button_caps = 0;
  const HANDLE device = AddDevice(script);
  PadState state;
  SendPad(device, state);
  state.buttons = {1};
  SendPad(device, state);

  EXPECT_THAT(Events(), IsEmpty());
  EXPECT_THAT(parser.button_reports(), IsEmpty());
  EXPECT_THAT(handler->LookupDevice(device)->state.pressed, IsEmpty());
}

// Devices send reports that carry no buttons, such as the battery report of
// Xbox pads over Bluetooth; the parser fails those with another report ID.
// Held buttons stay held across them.
TEST_F(GamepadHandlerTest, ReportWithoutButtonsLeavesThemHeld) {
  ScriptedDevice script = StandardPad();
  script.button_report_id = 1;
  for (ValueField& field : script.values) field.report_id = 1;
  const HANDLE device = AddDevice(script);
  const auto pad_report = [](std::vector<BYTE> buttons) {
    PadState state;
    state.buttons = std::move(buttons);
    std::vector<BYTE> report = PadReport(state);
    // Byte 0 is the report ID; setting it to 1 matches button_report_id and the value fields moved
    // to ID 1 above.
    report[0] = 1;
    return report;
  };
  // Its first byte, report ID 4, matches no button report, so the parser fails it.
  const std::vector<BYTE> battery = {4, 0x5A, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};

  SendReport(device, pad_report({}));
  SendReport(device, pad_report({1}));
  SendReport(device, battery);
  SendReport(device, pad_report({1}));
  SendReport(device, pad_report({}));

  // Down comes from the first press. The battery report and the repeated press send nothing,
  // because usage 1 stayed held across them. Up comes from the final empty report.
  EXPECT_THAT(Events(), ElementsAre(Down(0, 96), Up(0, 96)));
}

}  // namespace
}  // namespace ostrel::test
