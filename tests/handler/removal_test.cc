// Device removal: what a removed device held is released for the Dart side
// before the device is forgotten.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <vector>

#include "tests/handler/gamepad_fixture.h"

namespace ostrel::test {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Report layout: [0] ID 0, [1] X, [2] Y, [3] Z, [4] hat (0..7, 8 null),
// [5..8] held button usages. X and Z are each named by two capabilities.
ScriptedDevice DuplicatingPad() {
  ScriptedDevice pad;
  pad.value_caps = {ValueCap(0x30, 0, 255, 8), ValueCap(0x30, 0, 1023, 16),
                    ValueCap(0x31, 0, 255, 8), ValueCap(0x32, 0, 255, 8),
                    ValueCap(0x32, 0, 255, 8), ValueCap(0x39, 0, 7, 4)};
  pad.values = {{0x30, 1, 8}, {0x31, 2, 8}, {0x32, 3, 8}, {0x39, 4, 4}};
  pad.button_caps = 1;
  pad.max_usage_list_length = 4;
  pad.button_offset = 5;
  pad.button_slots = 4;
  return pad;
}

TEST_F(GamepadHandlerTest, RemovalReleasesKeysButtonsAndAxesInOrder) {
  const HANDLE device = AddDevice(DuplicatingPad());
  SendReport(device, {0, 128, 128, 0, 8, 0, 0, 0, 0});
  SendReport(device, {0, 128, 255, 200, 3, 13, 4, 1, 0});
  ASSERT_THAT(Events(),
              ElementsAre(Axis(0, 1, 1.0), Axis(0, 17, 200 / 255.0),
                          Down(0, 20), Down(0, 22), Down(0, 96), Down(0, 100)));

  handler->OnDeviceRemoved(device);

  // D-pad keys 19..22, then buttons by usage (13 has no key code), then the
  // axes away from rest once per usage in discovery order. X counts as at
  // rest: its first descriptor reads 128 as 0.0039.
  EXPECT_THAT(Events(), ElementsAre(Up(0, 20), Up(0, 22), Up(0, 96), Up(0, 100),
                                    Axis(0, 1, 0.0), Axis(0, 17, 0.0)));
}

TEST_F(GamepadHandlerTest, RemovedDeviceIsForgottenAndComesBackAsNew) {
  const HANDLE device = AddDevice(StandardPad());
  PadState state;
  SendPad(device, state);
  handler->OnDeviceRemoved(device);

  state.buttons = {1};
  SendPad(device, state);  // a new device: only its baseline
  EXPECT_THAT(Events(), IsEmpty());
  EXPECT_EQ(raw_input.discovery_attempts, 2);
  EXPECT_EQ(handler->LookupDevice(device)->device_id, 1);
}

TEST_F(GamepadHandlerTest, RemovalOfADeviceAtRestSendsNothing) {
  const HANDLE device = AddDevice(StandardPad());
  SendPad(device, PadState());
  SendPad(device, PadState());

  handler->OnDeviceRemoved(device);

  EXPECT_THAT(Events(), IsEmpty());
}

TEST_F(GamepadHandlerTest, RemovalBeforeTheFirstReportSendsNothing) {
  const HANDLE device = AddDevice(StandardPad());
  PadState held;
  held.buttons = {1};
  SendPacket(device, kPadReportLength, {});  // record, no report yet
  handler->OnDeviceRemoved(device);

  SendPad(device, held);
  EXPECT_THAT(Events(), IsEmpty());
  EXPECT_EQ(raw_input.discovery_attempts, 2);
}

TEST_F(GamepadHandlerTest, RemovalWithoutListenerSendsNothing) {
  const HANDLE device = AddDevice(StandardPad());
  PadState held;
  SendPad(device, held);
  held.buttons = {1};
  held.hat = 0;
  SendPad(device, held);
  Events();
  ASSERT_TRUE(dart.Cancel().success);

  handler->OnDeviceRemoved(device);
  ASSERT_TRUE(dart.Listen().success);

  EXPECT_THAT(Events(), IsEmpty());
  EXPECT_EQ(raw_input.discovery_attempts, 1);
  SendPad(device, held);
  EXPECT_EQ(raw_input.discovery_attempts, 2);
}

TEST_F(GamepadHandlerTest, RemovalOfAnUnknownDeviceChangesNothing) {
  const HANDLE device = AddDevice(StandardPad());
  PadState held;
  SendPad(device, held);
  held.buttons = {1};
  SendPad(device, held);
  Events();

  handler->OnDeviceRemoved(FakeHandle<void>(0x4321));

  EXPECT_THAT(Events(), IsEmpty());
  SendPad(device, PadState());
  EXPECT_THAT(Events(), ElementsAre(Up(0, 96)));
}

}  // namespace
}  // namespace ostrel::test
