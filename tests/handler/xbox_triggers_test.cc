// An Xbox pad's XInput HID collection, whose triggers share one Z axis, on
// both streams: today's carries Z as it is; the extended one carries each
// trigger on its own axis, from the pad's XInput slot while one matches and
// from the split of Z otherwise.
#include <flutter/encodable_value.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <array>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "manual_controls/mapping_database.h"
#include "manual_controls/xinput_match.h"
#include "platform/product_string_api.h"
#include "platform/xinput_api.h"
#include "tests/handler/identity_fixture.h"
#include "tests/support/xbox_collection.h"

namespace ostrel::test {
namespace {

using flutter::EncodableMap;
using flutter::EncodableValue;
using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;
using ::testing::Not;

constexpr char16_t kPlainPath[] =
    u"\\\\?\\HID#VID_045E&PID_028E#1&2d595ca7&0&0000#{4d1e55b2}";

EncodableValue ExtendedArgument() {
  return EncodableValue(
      EncodableMap{{EncodableValue("extended"), EncodableValue(true)}});
}

class XboxTriggersTest : public IdentityTest {
 protected:
  XboxTriggersTest() {
    handler.reset();
    handler = std::make_unique<GamepadHandler>(raw_input, parser,
                                               product_strings, xinput);
    handler->Initialize(&messenger, window);
  }

  HANDLE AddPad(const char16_t* path,
                ScriptedDevice device = XInputCollection(OSTREL_CORPUS_DIR)) {
    const HANDLE pad = AddDevice(std::move(device));
    raw_input.devices[pad].info = kXbox360Info;
    raw_input.devices[pad].interface_path = path;
    return pad;
  }
  // The pad in `state` on both sides: its report, and its slot's state.
  void Send(HANDLE pad, const XboxState& state, int slot = 0) {
    xinput.slots[static_cast<std::size_t>(slot)] = XInputOf(state);
    ASSERT_TRUE(SendReport(pad, XboxReport(state)));
  }

  ScriptedXInput xinput;
};

// Z as today's stream normalises it: around its midpoint.
double MergedZ(int left, int right) {
  return (0x8000 + (left - right) * 128 - 32767.5) / 32767.5;
}

TEST_F(XboxTriggersTest, TodaysStreamCarriesTheMergedAxisAndNeverAsksXInput) {
  ASSERT_TRUE(dart.Listen().success);
  const HANDLE pad = AddPad(kXInputPath);
  Send(pad, {});
  Send(pad, {});
  Send(pad, {255, 0});
  Send(pad, {0, 255});
  Send(pad, {200, 200});
  EXPECT_THAT(Events(), ElementsAre(Axis(0, 17, MergedZ(255, 0)),
                                    Axis(0, 17, MergedZ(0, 255)),
                                    Axis(0, 17, MergedZ(0, 0))));
  EXPECT_EQ(xinput.calls, 0);
}

TEST_F(XboxTriggersTest, WithoutXInputTheExtendedStreamSplitsTheAxis) {
  ASSERT_TRUE(dart.ListenExtended().success);
  const HANDLE pad = AddPad(kXInputPath);
  Send(pad, {});
  xinput.slots = {};  // XInput shows no pad, as without xinput1_4.dll
  ASSERT_TRUE(SendReport(pad, XboxReport({255, 0})));
  ASSERT_TRUE(SendReport(pad, XboxReport({0, 51})));
  // Both alike: the collection itself cannot tell, so neither is pressed.
  ASSERT_TRUE(SendReport(pad, XboxReport({90, 90})));
  EXPECT_THAT(Events(), ElementsAre(Axis(0, 17, 1.0), Axis(0, 17, 0.0),
                                    Axis(0, 18, 0.2), Axis(0, 18, 0.0)));
}

TEST_F(XboxTriggersTest, AMatchedSlotGivesBothTriggersAtOnce) {
  ASSERT_TRUE(dart.ListenExtended().success);
  const HANDLE pad = AddPad(kXInputPath);
  // The first report sets the baseline; two more that agree with the one
  // slot make the match.
  for (int i = 0; i < 3; ++i) Send(pad, {0, 0, {1}});
  EXPECT_THAT(Events(), IsEmpty());
  // Both triggers alike leave the report as it was; XInput still tells.
  // A matched pad asks its own slot only.
  const int calls = xinput.calls;
  Send(pad, {200, 200, {1}});
  Send(pad, {255, 100, {1}});
  EXPECT_EQ(xinput.calls - calls, 2);
  EXPECT_THAT(Events(),
              ElementsAre(Axis(0, 17, 200 / 255.0), Axis(0, 18, 200 / 255.0),
                          Axis(0, 17, 1.0), Axis(0, 18, 100 / 255.0)));
}

// XInput can show the pad a moment late (Wine's reads it on a thread of its
// own). A slot whose triggers do not fit the report's merged axis has not
// caught up: the report gets the split, so a trigger pressed or released
// alone is heard in its own report, never held back or left pressed. The
// match stays, and the next report that fits reads the slot again.
TEST_F(XboxTriggersTest, ASlotThatLagsTheReportGivesTheSplitForIt) {
  ASSERT_TRUE(dart.ListenExtended().success);
  const HANDLE pad = AddPad(kXInputPath);
  for (int i = 0; i < 3; ++i) Send(pad, {});
  ASSERT_THAT(Events(), IsEmpty());
  // The slot still shows both triggers released.
  ASSERT_TRUE(SendReport(pad, XboxReport({255, 0})));
  EXPECT_THAT(Events(), ElementsAre(Axis(0, 17, 1.0)));
  Send(pad, {255, 0});  // caught up: nothing new
  EXPECT_THAT(Events(), IsEmpty());
  // Released, with the slot still showing the press.
  ASSERT_TRUE(SendReport(pad, XboxReport({0, 0})));
  EXPECT_THAT(Events(), ElementsAre(Axis(0, 17, 0.0)));
  const int calls = xinput.calls;
  Send(pad, {200, 200});
  EXPECT_EQ(xinput.calls - calls, 1);  // still matched: its own slot only
  EXPECT_THAT(Events(),
              ElementsAre(Axis(0, 17, 200 / 255.0), Axis(0, 18, 200 / 255.0)));
}

// What goes wrong with a match: each falls back to the split at once, so
// both triggers pressed alike read as released, never as stuck.
struct FallbackCase {
  std::string name;
  void (*spoil)(ScriptedXInput& xinput);
};

void PrintTo(const FallbackCase& c, std::ostream* out) { *out << c.name; }

class XboxTriggerFallbackTest
    : public XboxTriggersTest,
      public ::testing::WithParamInterface<FallbackCase> {};

TEST_P(XboxTriggerFallbackTest, GivesTheSplit) {
  ASSERT_TRUE(dart.ListenExtended().success);
  const HANDLE pad = AddPad(kXInputPath);
  for (int i = 0; i < 3; ++i) Send(pad, {});
  Send(pad, {200, 200});
  ASSERT_THAT(Events(),
              ElementsAre(Axis(0, 17, 200 / 255.0), Axis(0, 18, 200 / 255.0)));
  GetParam().spoil(xinput);
  ASSERT_TRUE(SendReport(pad, XboxReport({200, 200})));
  EXPECT_THAT(Events(), ElementsAre(Axis(0, 17, 0.0), Axis(0, 18, 0.0)));
  // The split goes on: one trigger at a time is right.
  ASSERT_TRUE(SendReport(pad, XboxReport({0, 255})));
  EXPECT_THAT(Events(), ElementsAre(Axis(0, 18, 1.0)));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, XboxTriggerFallbackTest,
    ::testing::Values(FallbackCase{"the call fails",
                                   [](ScriptedXInput& x) { x.failure = 31; }},
                      FallbackCase{
                          "the slot loses its pad",
                          [](ScriptedXInput& x) { x.slots[0].reset(); }},
                      FallbackCase{"the slot disagrees",
                                   [](ScriptedXInput& x) {
                                     x.slots[0] = XInputOf({200, 200, {1, 2}});
                                   }}),
    CaseName());

// Which pads are split: an "IG_" path and the collection's shape, both.
struct ShapeCase {
  std::string name;
  const char16_t* path;
  bool xinput_collection;  // else the standard pad: X, Y, Z, Rx, Ry, Rz
  bool split;
};

void PrintTo(const ShapeCase& c, std::ostream* out) { *out << c.name; }

class XboxTriggerShapeTest : public XboxTriggersTest,
                             public ::testing::WithParamInterface<ShapeCase> {};

TEST_P(XboxTriggerShapeTest, SplitsOnlyTheXInputCollection) {
  const ShapeCase& c = GetParam();
  ASSERT_TRUE(dart.ListenExtended().success);
  const HANDLE pad =
      AddPad(c.path, c.xinput_collection ? XInputCollection(OSTREL_CORPUS_DIR)
                                         : StandardPad());
  if (c.xinput_collection) {
    Send(pad, {});
    ASSERT_TRUE(SendReport(pad, XboxReport({0, 255})));
  } else {
    ASSERT_TRUE(SendPad(pad, PadState()));
    PadState pressed;
    pressed.z = 255;  // the standard pad's left trigger
    ASSERT_TRUE(SendPad(pad, pressed));
  }
  const std::vector<Event> events = Events();
  if (c.split) {
    EXPECT_THAT(events, ElementsAre(Axis(0, 18, 1.0)));
  } else {
    EXPECT_THAT(events, Not(Contains(Axis(0, 18, 1.0))));
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].id, 17);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, XboxTriggerShapeTest,
    ::testing::Values(
        ShapeCase{"the collection", kXInputPath, true, true},
        ShapeCase{"lower case ig", u"\\\\?\\hid#vid_045e&pid_028e&ig_00#1",
                  true, true},
        ShapeCase{"no IG_ in the path", kPlainPath, true, false},
        ShapeCase{"IG_ but a stick on Rz", kXInputPath, false, false}),
    CaseName());

// The triggers a listener that comes late hears as held, and as released
// when the pad goes.
struct LateListenerCase {
  std::string name;
  std::vector<std::vector<BYTE>> reports;  // before the listener comes
  std::vector<Event> held;
  std::vector<Event> released;
};

void PrintTo(const LateListenerCase& c, std::ostream* out) { *out << c.name; }

class XboxTriggerLateListenerTest
    : public XboxTriggersTest,
      public ::testing::WithParamInterface<LateListenerCase> {};

TEST_P(XboxTriggerLateListenerTest, HearsWhatIsHeldAndItsRelease) {
  const LateListenerCase& c = GetParam();
  const HANDLE pad = AddPad(kXInputPath);
  for (const std::vector<BYTE>& report : c.reports) {
    ASSERT_TRUE(SendReport(pad, report));
  }
  Events();
  ASSERT_TRUE(dart.ListenExtended().success);
  EXPECT_THAT(Events(), ElementsAreArray(c.held));
  handler->OnDeviceRemoved(pad);
  EXPECT_THAT(Events(), ElementsAreArray(c.released));
}

// A report cut short before Z: the sticks are read, Z is not.
std::vector<BYTE> ReportWithoutZ() {
  std::vector<BYTE> report = XboxReport({});
  report.resize(9);
  return report;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, XboxTriggerLateListenerTest,
    ::testing::Values(
        LateListenerCase{"the left trigger",
                         {XboxReport({}), XboxReport({255, 0})},
                         {Axis(0, 17, 1.0)},
                         {Axis(0, 17, 0.0)}},
        LateListenerCase{"the right trigger",
                         {XboxReport({}), XboxReport({0, 51})},
                         {Axis(0, 18, 0.2)},
                         {Axis(0, 18, 0.0)}},
        // Until a report carries Z nothing is known of the triggers; Z's
        // raw 0 would read as the right trigger fully pressed.
        LateListenerCase{
            "no report has carried Z yet", {ReportWithoutZ()}, {}, {}}),
    CaseName());

// What raw input shows must agree with the slot for each button and D-pad
// direction held: the triggers pressed alike, which the merged axis cannot
// tell, come from XInput however long the control is held.
struct HeldControlCase {
  std::string name;
  XboxState held;  // its triggers are set by the test
};

void PrintTo(const HeldControlCase& c, std::ostream* out) { *out << c.name; }

class XboxTriggerHeldControlTest
    : public XboxTriggersTest,
      public ::testing::WithParamInterface<HeldControlCase> {};

// The events of the two triggers' axes, without the held control's own.
std::vector<Event> TriggerEvents(const std::vector<Event>& events) {
  std::vector<Event> triggers;
  for (const Event& event : events) {
    if (event.method == "onAxisEvent" && (event.id == 17 || event.id == 18)) {
      triggers.push_back(event);
    }
  }
  return triggers;
}

TEST_P(XboxTriggerHeldControlTest, KeepsTheTriggersFromXInput) {
  ASSERT_TRUE(dart.ListenExtended().success);
  const HANDLE pad = AddPad(kXInputPath);
  for (int i = 0; i < 3; ++i) Send(pad, {});
  XboxState state = GetParam().held;
  // Longer than a matched pad may disagree with its slot before the match
  // is dropped.
  const int reports = XInputMatcher::kMismatchesToDrop + 1;
  std::vector<Event> expected;
  for (int i = 0; i < reports; ++i) {
    const int pressed = i % 2 == 0 ? 200 : 100;
    state.left_trigger = state.right_trigger = pressed;
    Send(pad, state);
    expected.push_back(Axis(0, 17, pressed / 255.0));
    expected.push_back(Axis(0, 18, pressed / 255.0));
  }
  EXPECT_THAT(TriggerEvents(Events()), ElementsAreArray(expected));
}

std::vector<HeldControlCase> HeldControlCases() {
  std::vector<HeldControlCase> cases;
  for (int button = 1; button <= 10; ++button) {
    cases.push_back({"button " + std::to_string(button), {0, 0, {button}}});
  }
  const char* const directions[] = {"up",   "up right",  "right", "down right",
                                    "down", "down left", "left",  "up left"};
  for (int hat = 1; hat <= 8; ++hat) {
    cases.push_back(
        {std::string("hat ") + directions[hat - 1], {0, 0, {}, hat}});
  }
  return cases;
}

INSTANTIATE_TEST_SUITE_P(Cases, XboxTriggerHeldControlTest,
                         ::testing::ValuesIn(HeldControlCases()), CaseName());

TEST_F(XboxTriggersTest, TheLayoutNamesEachTriggersOwnAxis) {
  MappingDatabase mappings;
  handler->UseMappings(&mappings);
  ASSERT_TRUE(ListenToDevices(ExtendedArgument()).success);
  Messages();
  const HANDLE pad = AddPad(kXInputPath);
  Send(pad, {});
  const std::vector<std::string> messages = Messages();
  ASSERT_FALSE(messages.empty());
  EXPECT_THAT(messages[0], ::testing::HasSubstr("leftTrigger=a17 rest 0 "));
  EXPECT_THAT(messages[0], ::testing::HasSubstr("rightTrigger=a18 rest 0 "));
  EXPECT_THAT(messages[0], Not(::testing::HasSubstr("half")));
}

}  // namespace
}  // namespace ostrel::test
