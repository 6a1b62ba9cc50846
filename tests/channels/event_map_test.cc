// The exact bytes of the two event maps on the channel.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "tests/handler/gamepad_fixture.h"

namespace ostrel::test {
namespace {

using ::testing::ElementsAreArray;
using ::testing::SizeIs;

// Axis 11 (Rx) of device 0 at 0.5.
constexpr uint8_t kAxisEvent[] = {
    0x00,                                           // success envelope
    0x0D, 0x04,                                     // map, 4 entries
    0x07, 0x06, 'a',  'x',  'i',  's',  'I',  'd',  // "axisId"
    0x03, 0x0B, 0x00, 0x00, 0x00,                   // int32 11
    0x07, 0x08, 'd',  'e',  'v',  'i',  'c',  'e',  'I', 'd',  // "deviceId"
    0x03, 0x00, 0x00, 0x00, 0x00,                              // int32 0
    0x07, 0x06, 'm',  'e',  't',  'h',  'o',  'd',             // "method"
    0x07, 0x0B, 'o',  'n',  'A',  'x',  'i',  's',  'E', 'v',
    'e',  'n',  't',  0x07, 0x05, 'v',  'a',  'l',  'u', 'e',  // "value"
    0x06, 0x00, 0x00, 0x00, 0x00,                    // float64, pad to 64
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xE0, 0x3F,  // 0.5
};
// The float64 tag lands at offset 59, so four zero bytes pad the eight-byte value to offset 64, a
// multiple of 8; this assert catches an edit of the table above that moves the double off that
// boundary.
static_assert(sizeof(kAxisEvent) == 72, "aligned double at offset 64");

// Key 96 (button A) of device 3 released.
constexpr uint8_t kButtonEvent[] = {
    0x00,                                                   // success envelope
    0x0D, 0x04,                                             // map, 4 entries
    0x07, 0x06, 'a',  'c',  't',  'i', 'o', 'n',            // "action"
    0x07, 0x02, 'u',  'p',                                  // "up"
    0x07, 0x08, 'd',  'e',  'v',  'i', 'c', 'e', 'I', 'd',  // "deviceId"
    0x03, 0x03, 0x00, 0x00, 0x00,                           // int32 3
    0x07, 0x07, 'k',  'e',  'y',  'C', 'o', 'd', 'e',       // "keyCode"
    0x03, 0x60, 0x00, 0x00, 0x00,                           // int32 96
    0x07, 0x06, 'm',  'e',  't',  'h', 'o', 'd',            // "method"
    0x07, 0x0D, 'o',  'n',  'B',  'u', 't', 't', 'o', 'n',
    'E',  'v',  'e',  'n',  't',
};
// Only string and int32 values here, so there is no padding: 3 header bytes and 64 for the four
// entries, whose keys, as in kAxisEvent, come in alphabetical order.
static_assert(sizeof(kButtonEvent) == 67, "no padding");

TEST_F(GamepadHandlerTest, AxisEventBytes) {
  ScriptedDevice script;
  // Usage 0x33 is the HID Rx axis, which the event reports as axisId 11.
  script.value_caps = {ValueCap(0x33, 0, 4, 8)};
  script.values = {{0x33, 1, 8}};
  const HANDLE device = AddDevice(script);
  // The first report sends nothing, as the SizeIs(1) check below shows; the second moves the
  // reading from 2 to 3, giving (3 - 2) / 2 = 0.5, the double in kAxisEvent.
  SendReport(device, {0, 2});
  SendReport(device, {0, 3});  // (3 - 2) / 2

  // ASSERT rather than EXPECT, so that an empty list stops the test before sent()[0] is read.
  ASSERT_THAT(messenger.sent(), SizeIs(1));
  EXPECT_EQ(messenger.sent()[0].channel, kChannel);
  EXPECT_THAT(messenger.sent()[0].bytes, ElementsAreArray(kAxisEvent));
}

TEST_F(GamepadHandlerTest, ButtonEventBytes) {
  ScriptedDevice script = StandardPad();
  const HANDLE device = AddDevice(script);
  // Per the note, three spent ids leave this device with deviceId 3 in kButtonEvent.
  raw_input.devices[device].failures = 3;  // ids 0..2 spent
  for (int i = 0; i < 3; ++i) SendPad(device, PadState());
  PadState held;
  held.buttons = {1};
  // Holding button 1 and then letting go yields a single message, the release, with action "up"
  // and keyCode 96.
  SendPad(device, held);
  SendPad(device, PadState());

  ASSERT_THAT(messenger.sent(), SizeIs(1));
  EXPECT_EQ(messenger.sent()[0].channel, kChannel);
  EXPECT_THAT(messenger.sent()[0].bytes, ElementsAreArray(kButtonEvent));
}

}  // namespace
}  // namespace ostrel::test
