// The devices channel: its event maps, a late listener's replay, removal
// order across both channels, and identity calls that fail.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "tests/handler/identity_fixture.h"

namespace ostrel::test {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;
using ::testing::SizeIs;

// Device 0, a DualShock 4 with X and Y, a hat and four buttons.
constexpr uint8_t
    kDeviceAdded[] =
        {
            0x00,                               // success envelope
            0x0D, 0x09,                         // map, 9 entries
            0x07, 0x04, 'a',  'x',  'e',  's',  // "axes"
            0x0C, 0x02,                         // list, 2 values
            0x03, 0x00, 0x00, 0x00, 0x00,       // int32 0 (X)
            0x03, 0x01, 0x00, 0x00, 0x00,       // int32 1 (Y)
            0x07, 0x08, 'd',  'e',  'v',  'i', 'c', 'e',
            'I',  'd',                                    // "deviceId"
            0x03, 0x00, 0x00, 0x00, 0x00,                 // int32 0
            0x07, 0x06, 'h',  'a',  's',  'H', 'a', 't',  // "hasHat"
            0x01,                                         // true
            0x07, 0x0A, 'm',  'a',  'x',  'B', 'u', 't',
            't',  'o',  'n',  's',                        // "maxB.."
            0x03, 0x04, 0x00, 0x00, 0x00,                 // int32 4
            0x07, 0x06, 'm',  'e',  't',  'h', 'o', 'd',  // "method"
            0x07, 0x0D, 'o',  'n',  'D',  'e', 'v', 'i',
            'c',  'e',  'A',  'd',  'd',  'e',
            'd',  // "onDeviceAdded"
            0x07, 0x09, 'p',  'r',  'o',  'd', 'u', 'c',
            't',  'I',  'd',                         // "productId"
            0x03, 0xCC, 0x09, 0x00, 0x00,            // int32 0x09CC
            0x07, 0x05, 'u',  's',  'a',  'g', 'e',  // "usage"
            0x03, 0x05, 0x00, 0x00, 0x00,            // int32 5
            0x07, 0x08, 'v',  'e',  'n',  'd', 'o', 'r',
            'I',  'd',                     // "vendorId"
            0x03, 0x4C, 0x05, 0x00, 0x00,  // int32 0x054C
            0x07, 0x0D, 'v',  'e',  'r',  's', 'i', 'o',
            'n',  'N',  'u',  'm',  'b',  'e',
            'r',                           // "versionNumber"
            0x03, 0x00, 0x01, 0x00, 0x00,  // int32 0x0100
};
// sizeof counts every byte of the table, so a miscounted entry fails the build instead of the byte
// comparison below.
static_assert(sizeof(kDeviceAdded) == 148, "no padding: no doubles");

// Device 0 is called "Pad".
constexpr uint8_t kDeviceNamed[] = {
    0x00,                                                   // success envelope
    0x0D, 0x03,                                             // map, 3 entries
    0x07, 0x08, 'd',  'e',  'v',  'i', 'c', 'e', 'I', 'd',  // "deviceId"
    0x03, 0x00, 0x00, 0x00, 0x00,                           // int32 0
    0x07, 0x06, 'm',  'e',  't',  'h', 'o', 'd',            // "method"
    0x07, 0x0D, 'o',  'n',  'D',  'e', 'v', 'i', 'c', 'e', 'N', 'a', 'm', 'e',
    'd',                                // "onDeviceNamed"
    0x07, 0x04, 'n',  'a',  'm',  'e',  // "name"
    0x07, 0x03, 'P',  'a',  'd',        // "Pad"
};
// As above: the build checks the table's byte count.
static_assert(sizeof(kDeviceNamed) == 52, "no padding");

// Device 0 went away.
constexpr uint8_t kDeviceRemoved[] = {
    0x00,                                                   // success envelope
    0x0D, 0x02,                                             // map, 2 entries
    0x07, 0x08, 'd',  'e',  'v',  'i', 'c', 'e', 'I', 'd',  // "deviceId"
    0x03, 0x00, 0x00, 0x00, 0x00,                           // int32 0
    0x07, 0x06, 'm',  'e',  't',  'h', 'o', 'd',            // "method"
    0x07, 0x0F, 'o',  'n',  'D',  'e', 'v', 'i', 'c', 'e',
    'R',  'e',  'm',  'o',  'v',  'e', 'd',  // "onDeviceRemoved"
};
// As above: the build checks the table's byte count.
static_assert(sizeof(kDeviceRemoved) == 43, "no padding");

// Report layout: [0] ID 0, [1] X, [2] Y, [3] hat, [4..7] held buttons.
ScriptedDevice SmallPad() {
  ScriptedDevice pad;
  // Three value capabilities, read from bytes 1, 2 and 3 per the layout comment. The third one,
  // with range 0 to 7, is what makes the device report a hat.
  pad.value_caps = {ValueCap(0x30, 0, 255, 8), ValueCap(0x31, 0, 255, 8),
                    ValueCap(0x39, 0, 7, 4)};
  pad.values = {{0x30, 1, 8}, {0x31, 2, 8}, {0x39, 3, 4}};
  pad.button_caps = 1;
  // The four announced buttons follow this length; in the layout cases below, a length of 13
  // announces 13.
  pad.max_usage_list_length = 4;
  pad.button_offset = 4;
  pad.button_slots = 4;
  return pad;
}

// One device's whole life on the devices channel. The first report discovers the device (added),
// delivering the product string answer names it, and the removal announces it gone.
TEST_F(IdentityTest, DeviceEventBytes) {
  const HANDLE device = AddDevice(SmallPad());
  // kDualShockInfo supplies the 054c:09cc and version 0100 that the added map carries.
  raw_input.devices[device].info = kDualShockInfo;
  raw_input.devices[device].interface_path = u"\\\\?\\HID#VID_054C&PID_09CC";
  product_strings.Preset(u"\\\\?\\HID#VID_054C&PID_09CC",
                         {ScriptedProductStrings::Outcome::kAnswered, u"Pad"});
  // The hat byte is 8, outside the hat's logical range of 0 to 7; no buttons are held.
  SendReport(device, {0, 128, 128, 8, 0, 0, 0, 0});
  DeliverAnswers();
  handler->OnDeviceRemoved(device);

  const auto& sent = messenger.sent();
  ASSERT_THAT(sent, SizeIs(3));
  // All three messages are on the devices channel, so the report itself produced no pad-channel
  // message here.
  for (const auto& message : sent) EXPECT_EQ(message.channel, kDevicesChannel);
  EXPECT_THAT(sent[0].bytes, ElementsAreArray(kDeviceAdded));
  EXPECT_THAT(sent[1].bytes, ElementsAreArray(kDeviceNamed));
  EXPECT_THAT(sent[2].bytes, ElementsAreArray(kDeviceRemoved));
}

// What onDeviceAdded says about a device's layout.
struct LayoutCase {
  // The name also labels the case in gtest output through PrintTo.
  std::string name;
  ScriptedDevice script;
  // The expected added event, in the text form that Messages() gives.
  std::string added;
};
// Without this, gtest would print the parameter as raw bytes.
void PrintTo(const LayoutCase& c, std::ostream* out) { *out << c.name; }

class DeviceLayoutTest : public IdentityTest,
                         public ::testing::WithParamInterface<LayoutCase> {};

TEST_P(DeviceLayoutTest, AddedEventDescribesTheLayout) {
  const HANDLE device = AddDevice(GetParam().script);
  raw_input.devices[device].info = kDualShockInfo;
  // Looking the device up is enough to discover and announce it. Only the added event is expected.
  handler->LookupDevice(device);
  EXPECT_THAT(Messages(), ElementsAre(GetParam().added));
}

ScriptedDevice Duplicating() {
  ScriptedDevice pad;
  // Non-hat usages in first-seen order are 0x32, 0x30, 0x31, and the expected "axes 17,0,1" keeps
  // that order. The later 0x30 (16-bit) and 0x32 repeats add nothing, and the 0x39 cap gives "hat"
  // but no axis.
  pad.value_caps = {ValueCap(0x32, 0, 255, 8), ValueCap(0x30, 0, 255, 8),
                    ValueCap(0x39, 0, 7, 4),   ValueCap(0x30, 0, 1023, 16),
                    ValueCap(0x31, 0, 255, 8), ValueCap(0x32, 0, 255, 8)};
  pad.button_caps = 1;
  // No value entries or button offset are set: this case only looks at the added event.
  pad.max_usage_list_length = 13;
  return pad;
}

ScriptedDevice SticksOnly() {
  ScriptedDevice pad;
  // The range capability counts as two axes, 0 and 1. The slider adds none, and with no button
  // capability the event says "buttons 0".
  pad.value_caps = {RangeCap(0x30, 0x31, 0, 255, 8),
                    ValueCap(0x36, 0, 255, 8)};  // a slider: no axis id
  return pad;
}

INSTANTIATE_TEST_SUITE_P(
    Layouts, DeviceLayoutTest,
    ::testing::Values(
        LayoutCase{"standard pad, axes in capability order", StandardPad(),
                   "added 0 054c:09cc v0100 usage 5 axes 18,12,11,17,1,0 "
                   "buttons 4 hat"},
        LayoutCase{"a usage named twice is listed once, the hat never",
                   Duplicating(),
                   "added 0 054c:09cc v0100 usage 5 axes 17,0,1 buttons 13 "
                   "hat"},
        LayoutCase{"no buttons and no hat", SticksOnly(),
                   "added 0 054c:09cc v0100 usage 5 axes 0,1 buttons 0 no "
                   "hat"}),
    CaseName());

TEST_F(IdentityTest, LateListenerHearsOfKnownDevicesInIdOrderBeforeItsReply) {
  // Handle order is the reverse of id order.
  const HANDLE second =
      AddIdentifiedPad(u"second", {0x045E, 0x028E, 0x0114, 0x01, 0x05});
  const HANDLE first = AddIdentifiedPad(u"first");
  const HANDLE gone = AddIdentifiedPad(u"gone");
  product_strings.Preset(u"first", {ScriptedProductStrings::Outcome::kAnswered,
                                    u"Wireless Controller"});
  // Discovery, naming and removal all happen while the devices stream is cancelled, so nothing is
  // sent yet.
  ASSERT_TRUE(CancelDevices().success);
  Discover(first);
  Discover(gone);
  Discover(second);
  DeliverAnswers();
  // Id 1 is removed before any listener, so the replay below skips it and never mentions it.
  handler->OnDeviceRemoved(gone);
  ASSERT_THAT(Messages(), IsEmpty()) << "nobody listens to devices";

  // All of it is sent while the listen call is handled, before its reply.
  EXPECT_TRUE(ListenToDevices().success);
  const std::string second_added =
      "added 2 045e:028e v0114 usage 5 axes 18,12,11,17,1,0 buttons 4 hat";
  // Only "first" has a preset product string, so only id 0 gets a named event, right after its
  // added event.
  EXPECT_THAT(
      Messages(),
      ElementsAre(
          "added 0 054c:09cc v0100 usage 5 axes 18,12,11,17,1,0 buttons 4 hat",
          "named 0 Wireless Controller", second_added));

  // A new listen hears the devices as they are then.
  ASSERT_TRUE(CancelDevices().success);
  // This removal is silent too. The next listen replays only the device still present, id 2.
  handler->OnDeviceRemoved(first);
  EXPECT_THAT(Messages(), IsEmpty());
  EXPECT_TRUE(ListenToDevices().success);
  EXPECT_THAT(Messages(), ElementsAre(second_added));
}

TEST_F(IdentityTest, RemovalIsAnnouncedAfterItsReleases) {
  const HANDLE device = AddIdentifiedPad(u"pad");
  Discover(device);
  PadState held;
  held.x = 255;
  held.hat = 2;
  held.buttons = {1};
  // The pad moves the X axis, the hat and button 1; Messages() is drained so only the removal's
  // output is checked.
  SendPad(device, held);
  Messages();

  handler->OnDeviceRemoved(device);

  // Each held key is released and the axis goes back to 0 on the pad channel, before "removed 0"
  // on the devices channel.
  EXPECT_THAT(
      Messages(),
      ElementsAre("pad onButtonEvent(device 0, key 22, up)",
                  "pad onButtonEvent(device 0, key 96, up)",
                  "pad onAxisEvent(device 0, axis 0, value 0)", "removed 0"));
}

TEST_F(IdentityTest, DeviceThatFailsDiscoveryIsNotAnnounced) {
  const HANDLE failing = AddIdentifiedPad(u"failing");
  // One failure makes the first discovery attempt fail, so SendPad reports it unhandled.
  raw_input.devices[failing].failures = 1;
  const HANDLE working = AddIdentifiedPad(u"working");
  EXPECT_FALSE(SendPad(failing, PadState()));
  Discover(working);

  // Only the working pad is announced, and it is announced with id 1.
  EXPECT_THAT(Messages(), ElementsAre("added 1 054c:09cc v0100 usage 5 axes "
                                      "18,12,11,17,1,0 buttons 4 hat"));
  // The failed device was never asked for its product string.
  EXPECT_EQ(product_strings.queries(), 1u);
  EXPECT_EQ(product_strings.path(0), u"working");
}

// Each identity call failing alone: the device is still discovered and
// announced, with 0 for what the call would have given, and no name.
struct IdentityFailureCase {
  std::string name;
  // This drops the device information, so the vendor, product, version and usage come out as 0.
  bool info_fails;
  // This drops the interface path, so no product string query runs and no reply is scripted.
  bool path_fails;
  // Empty when no query is expected to start.
  std::optional<ScriptedProductStrings::Reply> reply;
  // The devices-channel events expected before the pad event that every case shares.
  std::vector<std::string> announced;
};
void PrintTo(const IdentityFailureCase& c, std::ostream* out) {
  *out << c.name;
}

class IdentityFailureTest
    : public IdentityTest,
      public ::testing::WithParamInterface<IdentityFailureCase> {};

TEST_P(IdentityFailureTest, DeviceIsStillDiscoveredAndAnnounced) {
  const IdentityFailureCase& failure = GetParam();
  const HANDLE device = AddIdentifiedPad(u"pad");
  if (failure.info_fails) raw_input.devices[device].info.reset();
  if (failure.path_fails) raw_input.devices[device].interface_path.reset();
  Discover(device);
  if (failure.reply.has_value()) {
    // The scripted query is ended only once it is running, so the answer is not lost.
    ASSERT_TRUE(product_strings.WaitUntilRunning(0));
    product_strings.End(0, *failure.reply);
    DeliverAnswers();
  }
  PadState moved;
  moved.x = 255;
  SendPad(device, moved);

  std::vector<std::string> expected = failure.announced;
  // The X axis at 255 is reported as value 1, which shows the device still works after the
  // failure.
  expected.push_back("pad onAxisEvent(device 0, axis 0, value 1)");
  EXPECT_THAT(Messages(), ElementsAreArray(expected));
  // The query count is 0 only when the interface path is missing.
  EXPECT_EQ(product_strings.queries(), failure.path_fails ? 0u : 1u);
}

// kAddedDualShock is the added event with full identity; every case whose failure leaves identity
// intact expects it alone.
constexpr auto kAnswered = ScriptedProductStrings::Outcome::kAnswered;
const char kAddedDualShock[] =
    "added 0 054c:09cc v0100 usage 5 axes 18,12,11,17,1,0 buttons 4 hat";

INSTANTIATE_TEST_SUITE_P(
    Failures, IdentityFailureTest,
    ::testing::Values(
        IdentityFailureCase{
            "device information fails",
            true,
            false,
            ScriptedProductStrings::Reply{kAnswered, u"Pad"},
            {"added 0 0000:0000 v0000 usage 0 axes 18,12,11,17,1,0 buttons 4 "
             "hat",
             "named 0 Pad"}},
        IdentityFailureCase{"interface path fails",
                            false,
                            true,
                            std::nullopt,
                            {kAddedDualShock}},
        IdentityFailureCase{
            "query fails",
            false,
            false,
            ScriptedProductStrings::Reply{
                ScriptedProductStrings::Outcome::kFailed, u"Pad"},
            {kAddedDualShock}},
        IdentityFailureCase{
            "query times out",
            false,
            false,
            ScriptedProductStrings::Reply{
                ScriptedProductStrings::Outcome::kTimedOut, u"Pad"},
            {kAddedDualShock}},
        IdentityFailureCase{"empty product string",
                            false,
                            false,
                            ScriptedProductStrings::Reply{kAnswered, u""},
                            {kAddedDualShock}},
        IdentityFailureCase{
            "lone surrogate",
            false,
            false,
            ScriptedProductStrings::Reply{kAnswered, u"Pad \xDC00"},
            {kAddedDualShock}}),
    CaseName());

// Interface paths are read up to the longest Windows makes; a size above it
// is a broken answer, refused before anything is allocated for it.
struct InterfacePathCase {
  std::string name;
  // The terminator is extra, so a path of N characters needs N + 1 units.
  std::size_t characters;  // the terminator comes on top
  bool kept;
};
void PrintTo(const InterfacePathCase& c, std::ostream* out) { *out << c.name; }

class InterfacePathTest : public ::testing::TestWithParam<InterfacePathCase> {};

TEST_P(InterfacePathTest, IsReadUpToTheBound) {
  const InterfacePathCase& c = GetParam();
  // ReadInterfacePath is tested on its own, with just the scripted raw input and one device
  // handle.
  ScriptedRawInput raw_input;
  const HANDLE device = FakeHandle<void>(0x100);
  const std::u16string path(c.characters, u'p');
  raw_input.devices[device].interface_path = path;

  // A refused size yields an empty string rather than a cut path.
  EXPECT_EQ(ReadInterfacePath(raw_input, device),
            c.kept ? path : std::u16string());
}

// At kMaxInterfacePathUnits - 1 characters, the path plus its terminator exactly fills the bound.
// One more character needs a unit beyond it and is refused.
INSTANTIATE_TEST_SUITE_P(
    Sizes, InterfacePathTest,
    ::testing::Values(InterfacePathCase{"at the bound",
                                        kMaxInterfacePathUnits - 1, true},
                      InterfacePathCase{"one unit above the bound",
                                        kMaxInterfacePathUnits, false}),
    CaseName());

}  // namespace
}  // namespace ostrel::test
