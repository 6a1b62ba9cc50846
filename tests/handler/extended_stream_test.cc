// The extended stream that a listener asks for: the listen argument on both
// channels, the extended axes, every button with its number, and the held
// state a new listener starts from; and today's stream beside it.
#include <flutter/encodable_value.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "manual_controls/controller_layout.h"
#include "tests/handler/identity_fixture.h"
#include "tests/support/corpus_caps.h"

namespace ostrel::test {
namespace {

using flutter::EncodableList;
using flutter::EncodableMap;
using flutter::EncodableValue;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;

constexpr USAGE kSimulation = 0x02;

HIDP_VALUE_CAPS Indexed(HIDP_VALUE_CAPS caps, USHORT data_index) {
  caps.NotRange.DataIndex = data_index;
  return caps;
}

// A hand-made throttle quadrant with a rudder, a test fixture: the corpus
// has no throttle or pedals. Two sliders share a usage, and a Simulation
// throttle wants the id the first slider has. Report: [0] report ID 0,
// [1] Simulation rudder, [2] slider, [3] slider, [4] Simulation throttle
// (all 8-bit 0..255, data indices 0..3), [5..7] 24 buttons, a bit each.
struct ThrottleState {
  BYTE rudder = 128, slider = 0, second_slider = 0, throttle = 0;
  std::vector<int> buttons;
};

ScriptedDevice Throttle() {
  ScriptedDevice device;
  device.value_caps = {Indexed(ValueCap(0xBA, 0, 255, 8, kSimulation), 0),
                       Indexed(ValueCap(0x36, 0, 255, 8), 1),
                       Indexed(ValueCap(0x36, 0, 255, 8), 2),
                       Indexed(ValueCap(0xBB, 0, 255, 8, kSimulation), 3)};
  device.values = {{0xBA, 1, 8, 0, kSimulation, 0, 0},
                   {0x36, 2, 8, 0, 0x01, 0, 1},
                   {0x36, 3, 8, 0, 0x01, 0, 2},
                   {0xBB, 4, 8, 0, kSimulation, 0, 3}};
  device.button_caps = 1;
  device.max_usage_list_length = 24;
  device.button_offset = 5;
  device.button_slots = 24;
  device.button_bits = true;
  return device;
}

std::vector<BYTE> ThrottleReport(const ThrottleState& state) {
  std::vector<BYTE> report = {
      0, state.rudder, state.slider, state.second_slider, state.throttle, 0, 0,
      0};
  for (int button : state.buttons) {
    report[5 + (button - 1) / 8] |= static_cast<BYTE>(1u << ((button - 1) % 8));
  }
  return report;
}

EncodableValue Extended(EncodableValue value) {
  return EncodableValue(EncodableMap{{EncodableValue("extended"), value}});
}

// The devices used here, on either fixture.
template <typename Fixture>
class WithDevices : public Fixture {
 protected:
  HANDLE AddThrottle() {
    const HANDLE device = this->AddDevice(Throttle());
    EXPECT_TRUE(SendThrottle(device, ThrottleState()));
    return device;
  }
  bool SendThrottle(HANDLE device, const ThrottleState& state) {
    return this->SendReport(device, ThrottleReport(state));
  }
  // The standard pad, discovered at rest.
  HANDLE AddPad() {
    const HANDLE device = this->AddDevice(StandardPad());
    EXPECT_TRUE(this->SendPad(device, PadState()));
    return device;
  }
};

using ExtendedStreamTest = WithDevices<GamepadHandlerTest>;
// Listens on both channels.
using ExtendedDevicesTest = WithDevices<IdentityTest>;

// ---------------------------------------------------------- listen argument

struct ListenCase {
  std::string name;
  EncodableValue arguments;
  bool extended;
};
void PrintTo(const ListenCase& c, std::ostream* out) { *out << c.name; }

class ListenArgumentTest : public ExtendedStreamTest,
                           public ::testing::WithParamInterface<ListenCase> {};

// Button 1 has a key code in both streams, button 13 only in the extended
// one; the second slider is an extended axis.
TEST_P(ListenArgumentTest, ChoosesTheStream) {
  const HANDLE pad = AddPad();
  const HANDLE throttle = AddThrottle();
  Events();
  const Reply reply = dart.Listen(GetParam().arguments);
  EXPECT_TRUE(reply.success);
  ASSERT_TRUE(SendPad(pad, {128, 128, 0, 128, 128, 0, 8, {1, 13}}));
  ThrottleState moved;
  moved.second_slider = 255;
  ASSERT_TRUE(SendThrottle(throttle, moved));
  if (GetParam().extended) {
    EXPECT_THAT(Events(), ElementsAre(Down(0, 96, 1), Down(0, 200, 13),
                                      Axis(1, 32, 1.0)));
  } else {
    EXPECT_THAT(Events(), ElementsAre(Down(0, 96)));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Arguments, ListenArgumentTest,
    ::testing::Values(
        ListenCase{"none", EncodableValue(), false},
        ListenCase{"extended true", Extended(EncodableValue(true)), true},
        ListenCase{"other entries beside it are passed over",
                   EncodableValue(EncodableMap{
                       {EncodableValue("extended"), EncodableValue(true)},
                       {EncodableValue("later"), EncodableValue(3)}}),
                   true},
        ListenCase{"extended false", Extended(EncodableValue(false)), false},
        ListenCase{"extended 1", Extended(EncodableValue(1)), false},
        ListenCase{"extended as text", Extended(EncodableValue("true")), false},
        ListenCase{"extended null", Extended(EncodableValue()), false},
        ListenCase{"another key",
                   EncodableValue(EncodableMap{
                       {EncodableValue("Extended"), EncodableValue(true)}}),
                   false},
        ListenCase{"true alone", EncodableValue(true), false},
        ListenCase{"a list",
                   EncodableValue(EncodableList{EncodableValue("extended"),
                                                EncodableValue(true)}),
                   false}),
    CaseName());

TEST_F(ExtendedStreamTest, TheModeBelongsToTheOpenStream) {
  const HANDLE pad = AddPad();
  Events();
  ASSERT_TRUE(dart.ListenExtended().success);
  ASSERT_TRUE(SendPad(pad, {128, 128, 0, 128, 128, 0, 8, {13}}));
  EXPECT_THAT(Events(), ElementsAre(Down(0, 200, 13)));

  // A later listen without arguments is today's stream again.
  ASSERT_TRUE(dart.Listen().success);
  ASSERT_TRUE(SendPad(pad, {128, 128, 0, 128, 128, 0, 8, {1}}));
  EXPECT_THAT(Events(), ElementsAre(Down(0, 96)));
}

// ------------------------------------------------------------------- axes

TEST_F(ExtendedStreamTest, ThrottleAxesTakeTheirIdsAndRepeatsTakeGenericOnes) {
  const HANDLE throttle = AddThrottle();
  ASSERT_TRUE(dart.ListenExtended().success);
  Events();
  // One field at a time: each is read by its own data index.
  ASSERT_TRUE(SendThrottle(throttle, {255, 0, 0, 0, {}}));
  ASSERT_TRUE(SendThrottle(throttle, {255, 51, 0, 0, {}}));
  ASSERT_TRUE(SendThrottle(throttle, {255, 51, 204, 0, {}}));
  ASSERT_TRUE(SendThrottle(throttle, {0, 51, 204, 255, {}}));
  // The rudder is centred, the others read from their minimum.
  EXPECT_THAT(Events(),
              ElementsAre(Axis(0, 20, 1.0), Axis(0, 19, 0.2), Axis(0, 32, 0.8),
                          Axis(0, 20, -1.0), Axis(0, 33, 1.0)));
}

// Slider, Dial and Wheel declared as one usage range, after four buttons:
// the parser numbers fields in the order they are declared, so the buttons
// take data indices 0..3 and the range's fields 4..6, in usage order.
// Report: [0] report ID 0, [1] buttons 1-4 in bits 0-3, [2] slider, [3]
// dial, [4] wheel (8-bit 0..255).
TEST_F(ExtendedStreamTest, EachFieldOfAUsageRangeIsReadByItsOwnDataIndex) {
  ScriptedDevice device;
  HIDP_VALUE_CAPS range = RangeCap(0x36, 0x38, 0, 255, 8);
  range.Range.DataIndexMin = 4;
  range.Range.DataIndexMax = 6;
  device.value_caps = {range};
  device.values = {{0x36, 2, 8, 0, 0x01, 0, 4},
                   {0x37, 3, 8, 0, 0x01, 0, 5},
                   {0x38, 4, 8, 0, 0x01, 0, 6}};
  device.button_caps = 1;
  device.max_usage_list_length = 4;
  device.button_offset = 1;
  device.button_slots = 4;
  device.button_bits = true;
  const HANDLE handle = AddDevice(device);
  ASSERT_TRUE(SendReport(handle, {0, 0, 0, 128, 128}));
  ASSERT_TRUE(dart.ListenExtended().success);
  Events();
  // One field at a time; the dial and the wheel are centred.
  ASSERT_TRUE(SendReport(handle, {0, 0, 255, 128, 128}));
  ASSERT_TRUE(SendReport(handle, {0, 0, 255, 255, 128}));
  ASSERT_TRUE(SendReport(handle, {0, 0, 255, 255, 0}));
  EXPECT_THAT(Events(), ElementsAre(Axis(0, 19, 1.0), Axis(0, 20, 1.0),
                                    Axis(0, 21, -1.0)));
}

TEST_F(ExtendedStreamTest, TodaysStreamHasNoExtendedAxes) {
  const HANDLE throttle = AddThrottle();
  Events();
  ASSERT_TRUE(SendThrottle(throttle, {255, 255, 255, 255, {}}));
  EXPECT_THAT(Events(), IsEmpty());
}

// A slider and a dial declared 10..200 in 8-bit fields: values outside the
// range are clamped, as every other axis's are.
TEST_F(ExtendedStreamTest, ValuesOutsideTheRangeAreClamped) {
  ScriptedDevice device;
  device.value_caps = {Indexed(ValueCap(0x36, 10, 200, 8), 0),
                       Indexed(ValueCap(0x37, 10, 200, 8), 1)};
  device.values = {{0x36, 1, 8, 0, 0x01, 0, 0}, {0x37, 2, 8, 0, 0x01, 0, 1}};
  const HANDLE handle = AddDevice(device);
  ASSERT_TRUE(SendReport(handle, {0, 10, 105}));
  ASSERT_TRUE(dart.ListenExtended().success);
  Events();
  ASSERT_TRUE(SendReport(handle, {0, 255, 0}));
  ASSERT_TRUE(SendReport(handle, {0, 0, 255}));
  EXPECT_THAT(Events(), ElementsAre(Axis(0, 19, 1.0), Axis(0, 20, -1.0),
                                    Axis(0, 19, 0.0), Axis(0, 20, 1.0)));
}

// Eighteen sliders: the first takes 19, the next sixteen the generic axes
// 32 to 47, the last is dropped; the device keeps working.
TEST_F(ExtendedStreamTest, MoreThanSixteenExtraAxesDropTheRest) {
  constexpr int kSliders = 18;
  ScriptedDevice device;
  for (int i = 0; i < kSliders; ++i) {
    device.value_caps.push_back(
        Indexed(ValueCap(0x36, 0, 255, 8), static_cast<USHORT>(i)));
    device.values.push_back({0x36, static_cast<std::size_t>(1 + i), 8, 0, 0x01,
                             0, static_cast<USHORT>(i)});
  }
  device.button_caps = 1;
  device.max_usage_list_length = 1;
  device.button_offset = 1 + kSliders;
  device.button_slots = 1;
  const HANDLE handle = AddDevice(device);
  std::vector<BYTE> report(2 + kSliders, 0);
  ASSERT_TRUE(SendReport(handle, report));

  const ControllerLayout& layout = handler->LookupDevice(handle)->layout;
  std::vector<int32_t> ids;
  for (const AxisDescriptor& axis : layout.extended_axes) {
    ids.push_back(axis.axis_id);
  }
  std::vector<int32_t> expected = {19};
  for (int32_t id = 32; id <= 47; ++id) expected.push_back(id);
  EXPECT_THAT(ids, ElementsAreArray(expected));

  ASSERT_TRUE(dart.ListenExtended().success);
  Events();
  report[1 + 16] = 255;  // the seventeenth slider: axis 47
  report[1 + 17] = 255;  // the eighteenth: dropped
  report[1 + kSliders] = 1;
  ASSERT_TRUE(SendReport(handle, report));
  EXPECT_THAT(Events(), ElementsAre(Axis(0, 47, 1.0), Down(0, 96, 1)));
}

// ---------------------------------------------------------------- buttons

struct ButtonCase {
  std::string name;
  std::vector<BYTE> before;
  std::vector<BYTE> after;
  std::vector<Event> events;
};
void PrintTo(const ButtonCase& c, std::ostream* out) { *out << c.name; }

class ExtendedButtonTest : public ExtendedStreamTest,
                           public ::testing::WithParamInterface<ButtonCase> {};

TEST_P(ExtendedButtonTest, EveryButtonCarriesItsNumber) {
  const HANDLE pad = AddPad();
  ASSERT_TRUE(dart.ListenExtended().success);
  ASSERT_TRUE(SendPad(pad, {128, 128, 0, 128, 128, 0, 8, GetParam().before}));
  Events();
  ASSERT_TRUE(SendPad(pad, {128, 128, 0, 128, 128, 0, 8, GetParam().after}));
  EXPECT_THAT(Events(), ElementsAreArray(GetParam().events));
}

INSTANTIATE_TEST_SUITE_P(
    Transitions, ExtendedButtonTest,
    ::testing::Values(ButtonCase{"13 to 16 are KEYCODE_BUTTON_13 to 16",
                                 {},
                                 {13, 14, 15, 16},
                                 {Down(0, 200, 13), Down(0, 201, 14),
                                  Down(0, 202, 15), Down(0, 203, 16)}},
                      ButtonCase{"the first twelve keep their key codes",
                                 {9},
                                 {1, 10, 12},
                                 {Down(0, 96, 1), Down(0, 108, 10),
                                  Down(0, 107, 12), Up(0, 109, 9)}},
                      ButtonCase{"above 16 the key code is -1",
                                 {17},
                                 {200},
                                 {Down(0, -1, 200), Up(0, -1, 17)}},
                      ButtonCase{
                          "presses before releases, each in ascending usage",
                          {3, 14},
                          {4, 13},
                          {Down(0, 100, 4), Down(0, 200, 13), Up(0, 99, 3),
                           Up(0, 201, 14)}}),
    CaseName());

TEST_F(ExtendedStreamTest, DpadKeysFromTheHatCarryNoButton) {
  const HANDLE pad = AddPad();
  ASSERT_TRUE(dart.ListenExtended().success);
  Events();
  ASSERT_TRUE(SendPad(pad, {128, 128, 0, 128, 128, 0, 2, {}}));
  EXPECT_THAT(Events(), ElementsAre(Down(0, 22)));
}

TEST_F(ExtendedStreamTest, RemovalReleasesWhatOnlyTheExtendedStreamTold) {
  const HANDLE throttle = AddThrottle();
  ASSERT_TRUE(dart.ListenExtended().success);
  ASSERT_TRUE(SendThrottle(throttle, {128, 0, 255, 0, {2, 20}}));
  Events();
  handler->OnDeviceRemoved(throttle);
  EXPECT_THAT(Events(),
              ElementsAre(Up(0, 97, 2), Up(0, -1, 20), Axis(0, 32, 0.0)));
}

// Button 13 of device 0 pressed: a fifth entry, "button", in key order.
constexpr uint8_t kButton13Down[] = {
    0x00,                                                   // success envelope
    0x0D, 0x05,                                             // map, 5 entries
    0x07, 0x06, 'a',  'c',  't',  'i', 'o', 'n',            // "action"
    0x07, 0x04, 'd',  'o',  'w',  'n',                      // "down"
    0x07, 0x06, 'b',  'u',  't',  't', 'o', 'n',            // "button"
    0x03, 0x0D, 0x00, 0x00, 0x00,                           // int32 13
    0x07, 0x08, 'd',  'e',  'v',  'i', 'c', 'e', 'I', 'd',  // "deviceId"
    0x03, 0x00, 0x00, 0x00, 0x00,                           // int32 0
    0x07, 0x07, 'k',  'e',  'y',  'C', 'o', 'd', 'e',       // "keyCode"
    0x03, 0xC8, 0x00, 0x00, 0x00,                           // int32 200
    0x07, 0x06, 'm',  'e',  't',  'h', 'o', 'd',            // "method"
    0x07, 0x0D, 'o',  'n',  'B',  'u', 't', 't', 'o', 'n', 'E', 'v', 'e', 'n',
    't',  // "onButtonEvent"
};
static_assert(sizeof(kButton13Down) == 82, "no padding: no doubles");

TEST_F(ExtendedStreamTest, ButtonEventBytes) {
  const HANDLE pad = AddPad();
  ASSERT_TRUE(dart.ListenExtended().success);
  messenger.ClearSent();
  ASSERT_TRUE(SendPad(pad, {128, 128, 0, 128, 128, 0, 8, {13}}));
  ASSERT_EQ(messenger.sent().size(), 1u);
  EXPECT_THAT(messenger.sent()[0].bytes, ElementsAreArray(kButton13Down));
  messenger.ClearSent();
}

// An Xbox One S pad over Bluetooth as its descriptor lays it out (see the
// corpus's xbox_one_s_bt), cut down: report 1 has the Simulation-page brake
// and accelerator (8 bits here), buttons 1 to 15 and AC Back; AC Home comes
// in report 2 of its own. Report: [0] ID, [1] brake, [2] accelerator,
// [3..4] buttons, [5] bit 0 AC Back; report 2: [0] 2, [1] bit 0 AC Home,
// both 6 bytes long.
ScriptedDevice XboxOneS() {
  ScriptedDevice device;
  HIDP_VALUE_CAPS brake = Indexed(ValueCap(0xC5, 0, 255, 8, kSimulation), 4);
  HIDP_VALUE_CAPS accelerator =
      Indexed(ValueCap(0xC4, 0, 255, 8, kSimulation), 5);
  brake.ReportID = accelerator.ReportID = 1;
  device.value_caps = {brake, accelerator};
  device.values = {{0xC5, 1, 8, 1, kSimulation, 0, 4},
                   {0xC4, 2, 8, 1, kSimulation, 0, 5}};
  HIDP_BUTTON_CAPS back = ButtonRangeCap(0x224, 0x224, 1, kConsumerPage);
  HIDP_BUTTON_CAPS home = ButtonRangeCap(0x223, 0x223, 2, kConsumerPage);
  device.button_caps_list = {ButtonRangeCap(1, 15, 1), back, home};
  device.button_caps = 3;
  device.max_usage_list_length = 15;
  device.button_report_id = 1;
  device.button_offset = 3;
  device.button_slots = 15;
  device.button_bits = true;
  device.consumer_bits = {{0x224, 1, 5, 0}, {0x223, 2, 1, 0}};
  return device;
}

std::vector<BYTE> XboxReport(BYTE brake, BYTE accelerator,
                             std::vector<int> buttons, bool back) {
  std::vector<BYTE> report = {1, brake, accelerator,
                              0, 0,     static_cast<BYTE>(back ? 1 : 0)};
  for (int button : buttons) {
    report[3 + (button - 1) / 8] |= static_cast<BYTE>(1u << ((button - 1) % 8));
  }
  return report;
}

std::vector<BYTE> GuideReport(bool home) {
  return {2, static_cast<BYTE>(home ? 1 : 0), 0, 0, 0, 0};
}

constexpr int32_t kAcHome = 0x000C0223;
constexpr int32_t kAcBack = 0x000C0224;

TEST_F(ExtendedStreamTest, XboxTriggersAreGasAndBrakeAndGuideIsMode) {
  const HANDLE pad = AddDevice(XboxOneS());
  ASSERT_TRUE(SendReport(pad, XboxReport(0, 0, {}, false)));
  ASSERT_TRUE(dart.ListenExtended().success);
  Events();
  ASSERT_TRUE(SendReport(pad, XboxReport(51, 255, {}, false)));
  ASSERT_TRUE(SendReport(pad, GuideReport(true)));
  // Report 1 says nothing of AC Home: it stays held.
  ASSERT_TRUE(SendReport(pad, XboxReport(51, 255, {1}, true)));
  ASSERT_TRUE(SendReport(pad, XboxReport(51, 255, {2}, false)));
  ASSERT_TRUE(SendReport(pad, GuideReport(false)));
  EXPECT_THAT(
      Events(),
      ElementsAre(Axis(0, 23, 0.2), Axis(0, 22, 1.0), Down(0, 110, kAcHome),
                  Down(0, 96, 1), Down(0, 4, kAcBack), Down(0, 97, 2),
                  Up(0, 96, 1), Up(0, 4, kAcBack), Up(0, 110, kAcHome)));
}

TEST_F(ExtendedStreamTest, TodaysStreamHasNoConsumerButtons) {
  const HANDLE pad = AddDevice(XboxOneS());
  ASSERT_TRUE(SendReport(pad, XboxReport(0, 0, {}, false)));
  Events();
  ASSERT_TRUE(SendReport(pad, GuideReport(true)));
  ASSERT_TRUE(SendReport(pad, XboxReport(0, 0, {1}, true)));
  EXPECT_THAT(Events(), ElementsAre(Down(0, 96)));
}

TEST_F(ExtendedStreamTest, HeldConsumerButtonsAreToldAndReleased) {
  const HANDLE pad = AddDevice(XboxOneS());
  ASSERT_TRUE(SendReport(pad, XboxReport(0, 0, {15}, true)));
  ASSERT_TRUE(SendReport(pad, GuideReport(true)));
  Events();
  ASSERT_TRUE(dart.ListenExtended().success);
  EXPECT_THAT(Events(), ElementsAre(Down(0, 202, 15), Down(0, 110, kAcHome),
                                    Down(0, 4, kAcBack)));
  handler->OnDeviceRemoved(pad);
  EXPECT_THAT(Events(), ElementsAre(Up(0, 202, 15), Up(0, 110, kAcHome),
                                    Up(0, 4, kAcBack)));
}

// ------------------------------------------------------------- held state

// The pad's first report holds buttons 1 and 13, the hat right, X at its
// maximum and Z (a trigger, by its first sample) at 204: nothing of it is
// ever sent as a change. Axes come in capability order (Z before X). The
// throttle's second slider is pushed later.
TEST_F(ExtendedStreamTest, NewListenerHearsTheHeldStateFirstInIdOrder) {
  const HANDLE pad = AddDevice(StandardPad());
  ASSERT_TRUE(SendPad(pad, {255, 128, 204, 128, 128, 0, 2, {1, 13}}));
  const HANDLE throttle = AddThrottle();
  ASSERT_TRUE(SendThrottle(throttle, {128, 0, 51, 0, {3}}));
  ASSERT_TRUE(dart.Cancel().success);
  Events();

  ASSERT_TRUE(dart.ListenExtended().success);
  EXPECT_THAT(Events(),
              ElementsAre(Down(0, 22), Down(0, 96, 1), Down(0, 200, 13),
                          Axis(0, 17, 0.8), Axis(0, 0, 1.0), Down(1, 99, 3),
                          Axis(1, 32, 0.2)));
}

TEST_F(ExtendedStreamTest, TodaysStreamHearsNoHeldState) {
  const HANDLE pad = AddDevice(StandardPad());
  ASSERT_TRUE(SendPad(pad, {255, 128, 204, 128, 128, 0, 2, {1, 13}}));
  ASSERT_TRUE(dart.Cancel().success);
  Events();
  ASSERT_TRUE(dart.Listen().success);
  EXPECT_THAT(Events(), IsEmpty());
}

TEST_F(ExtendedStreamTest, DeviceAtRestGivesTheNewListenerNothing) {
  AddPad();
  AddThrottle();
  Events();
  ASSERT_TRUE(dart.ListenExtended().success);
  EXPECT_THAT(Events(), IsEmpty());
}

// ---------------------------------------------------------- devices channel

TEST_F(ExtendedDevicesTest, ListsExtendedAxesOnlyWhenAsked) {
  AddThrottle();
  Messages();
  ASSERT_TRUE(ListenToDevices().success);
  ASSERT_TRUE(ListenToDevices(Extended(EncodableValue(true))).success);
  ASSERT_TRUE(ListenToDevices(Extended(EncodableValue(1))).success);
  EXPECT_THAT(
      Messages(),
      ElementsAre("added 0 0000:0000 v0000 usage 0 axes  buttons 24 no hat",
                  "added 0 0000:0000 v0000 usage 0 axes  buttons 24 no hat "
                  "extended axes 20,19,32,33 button usages 24",
                  "added 0 0000:0000 v0000 usage 0 axes  buttons 24 no hat"));
}

// The button usages come from the button capabilities: fifteen on the
// button page; the consumer-page ones are not counted.
TEST_F(ExtendedDevicesTest, CountsTheButtonPageUsages) {
  const HANDLE pad = AddDevice(XboxOneS());
  ASSERT_TRUE(SendReport(pad, XboxReport(0, 0, {}, false)));
  Messages();
  ASSERT_TRUE(ListenToDevices(Extended(EncodableValue(true))).success);
  EXPECT_THAT(Messages(),
              ElementsAre("added 0 0000:0000 v0000 usage 0 axes  buttons 15 "
                          "no hat extended axes 23,22 button usages 15"));
}

// An Xbox One S pad over Bluetooth, discovered from the corpus's
// capabilities, as the extended "onDeviceAdded" tells of it.
constexpr uint8_t kXboxAdded[] = {
    0x00,                                                   // success envelope
    0x0D, 0x0B,                                             // map, 11 entries
    0x07, 0x04, 'a',  'x',  'e',  's',                      // "axes"
    0x0C, 0x04,                                             // list, 4 values
    0x03, 0x01, 0x00, 0x00, 0x00,                           // int32 1 (Y)
    0x03, 0x00, 0x00, 0x00, 0x00,                           // int32 0 (X)
    0x03, 0x12, 0x00, 0x00, 0x00,                           // int32 18 (Rz)
    0x03, 0x11, 0x00, 0x00, 0x00,                           // int32 17 (Z)
    0x07, 0x07, 'b',  'u',  't',  't', 'o', 'n', 's',       // "buttons"
    0x03, 0x0F, 0x00, 0x00, 0x00,                           // int32 15
    0x07, 0x08, 'd',  'e',  'v',  'i', 'c', 'e', 'I', 'd',  // "deviceId"
    0x03, 0x00, 0x00, 0x00, 0x00,                           // int32 0
    0x07, 0x0C, 'e',  'x',  't',  'e', 'n', 'd', 'e', 'd', 'A', 'x', 'e',
    's',                                          // "extendedAxes"
    0x0C, 0x02,                                   // list, 2 values
    0x03, 0x17, 0x00, 0x00, 0x00,                 // int32 23 (brake)
    0x03, 0x16, 0x00, 0x00, 0x00,                 // int32 22 (gas)
    0x07, 0x06, 'h',  'a',  's',  'H', 'a', 't',  // "hasHat"
    0x01,                                         // true
    0x07, 0x0A, 'm',  'a',  'x',  'B', 'u', 't', 't', 'o', 'n',
    's',                                          // "maxButtons"
    0x03, 0x0F, 0x00, 0x00, 0x00,                 // int32 15
    0x07, 0x06, 'm',  'e',  't',  'h', 'o', 'd',  // "method"
    0x07, 0x0D, 'o',  'n',  'D',  'e', 'v', 'i', 'c', 'e', 'A', 'd', 'd', 'e',
    'd',  // "onDeviceAdded"
    0x07, 0x09, 'p',  'r',  'o',  'd', 'u', 'c', 't', 'I', 'd',  // "productId"
    0x03, 0xFD, 0x02, 0x00, 0x00,                                // int32 0x02FD
    0x07, 0x05, 'u',  's',  'a',  'g', 'e',                      // "usage"
    0x03, 0x05, 0x00, 0x00, 0x00,                                // int32 5
    0x07, 0x08, 'v',  'e',  'n',  'd', 'o', 'r', 'I', 'd',       // "vendorId"
    0x03, 0x5E, 0x04, 0x00, 0x00,                                // int32 0x045E
    0x07, 0x0D, 'v',  'e',  'r',  's', 'i', 'o', 'n', 'N', 'u', 'm', 'b', 'e',
    'r',                           // "versionNumber"
    0x03, 0x03, 0x09, 0x00, 0x00,  // int32 0x0903
};
static_assert(sizeof(kXboxAdded) == 198, "no padding: no doubles");

TEST_F(ExtendedDevicesTest, AddedEventBytes) {
  CorpusCaps caps;
  std::string error;
  ASSERT_TRUE(ReadCorpusCaps(
      std::string(OSTREL_CORPUS_DIR) + "/descriptors/xbox_one_s_bt.caps.txt",
      &caps, &error))
      << error;
  ScriptedDevice device;
  device.value_caps = caps.value_caps;
  // As the corpus lists them: buttons 1 to 15 and AC Back in report 1, AC
  // Home in report 2.
  device.button_caps_list = {ButtonRangeCap(1, 15, 1),
                             ButtonRangeCap(0x224, 0x224, 1, kConsumerPage),
                             ButtonRangeCap(0x223, 0x223, 2, kConsumerPage)};
  device.button_caps = 3;
  device.max_usage_list_length = caps.max_usage_list_length;
  const HANDLE pad = AddDevice(device);
  raw_input.devices[pad].info = {0x045E, 0x02FD, 0x0903, 0x01, 0x05};
  ASSERT_TRUE(ListenToDevices(Extended(EncodableValue(true))).success);
  messenger.ClearSent();
  ASSERT_NE(handler->LookupDevice(pad), nullptr);
  ASSERT_EQ(messenger.sent().size(), 1u);
  EXPECT_EQ(messenger.sent()[0].channel, kDevicesChannel);
  EXPECT_THAT(messenger.sent()[0].bytes, ElementsAreArray(kXboxAdded));
  messenger.ClearSent();
}

}  // namespace
}  // namespace ostrel::test
