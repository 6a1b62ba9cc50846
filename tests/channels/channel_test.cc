// The channel and the handler's life: registration, listen and cancel, and
// teardown.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <vector>

#include "tests/handler/gamepad_fixture.h"

namespace ostrel::test {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::SizeIs;

MATCHER_P3(Entry, usage, flags, target, "") {
  return arg.usUsagePage == 1 && arg.usUsage == usage &&
         arg.dwFlags == static_cast<DWORD>(flags) && arg.hwndTarget == target;
}

// Windows reports a pad's removal only to windows that asked for device
// notices.
TEST_F(GamepadHandlerTest, InitializeRegistersPadsAndJoysticksWithNotices) {
  ASSERT_THAT(raw_input.registrations, SizeIs(1));
  const auto& registration = raw_input.registrations[0];
  EXPECT_EQ(registration.entry_size, 16u);
  EXPECT_THAT(registration.entries,
              ElementsAre(Entry(5, RIDEV_DEVNOTIFY, window),
                          Entry(4, RIDEV_DEVNOTIFY, window)));
}

TEST_F(GamepadHandlerTest, DestructionUnregistersSilently) {
  const HANDLE device = AddDevice(StandardPad());
  PadState held;
  held.buttons = {1};
  SendPad(device, held);

  handler.reset();

  ASSERT_THAT(raw_input.registrations, SizeIs(2));
  const auto& registration = raw_input.registrations[1];
  EXPECT_EQ(registration.entry_size, 16u);
  EXPECT_THAT(registration.entries,
              ElementsAre(Entry(5, RIDEV_REMOVE, nullptr),
                          Entry(4, RIDEV_REMOVE, nullptr)));
  EXPECT_THAT(messenger.sent(), IsEmpty());
}

// The messenger would otherwise keep a stream handler that points at the
// destroyed handler, and the next listen or cancel would reach it.
TEST_F(GamepadHandlerTest, DestructionRemovesTheChannelHandler) {
  EXPECT_TRUE(messenger.HasHandler(kChannel));

  handler.reset();

  EXPECT_FALSE(messenger.HasHandler(kChannel));
  EXPECT_FALSE(dart.Cancel().handled);
  EXPECT_FALSE(dart.Listen().handled);
}

TEST_F(GamepadHandlerTest, SecondListenReplacesTheSink) {
  const HANDLE device = AddDevice(StandardPad());
  SendPad(device, PadState());

  EXPECT_TRUE(dart.Listen().success);
  PadState held;
  held.buttons = {2};
  SendPad(device, held);

  EXPECT_THAT(Events(), ElementsAre(Down(0, 97)));
}

// While nobody listens, state advances and its events are dropped; a new
// listener hears only later changes.
TEST_F(GamepadHandlerTest, CancelStopsEventsButNotState) {
  const HANDLE device = AddDevice(StandardPad());
  SendPad(device, PadState());
  const Reply cancel = dart.Cancel();
  EXPECT_TRUE(cancel.success);
  EXPECT_EQ(cancel.reply_count, 1);

  PadState moved;
  moved.x = 255;
  moved.hat = 2;
  moved.buttons = {1};
  SendPad(device, moved);
  EXPECT_THAT(Events(), IsEmpty());

  ASSERT_TRUE(dart.Listen().success);
  SendPad(device, moved);
  EXPECT_THAT(Events(), IsEmpty());
  SendPad(device, PadState());
  EXPECT_THAT(Events(), ElementsAre(Axis(0, 0, (128 - 127.5) / 127.5),
                                    Up(0, 22), Up(0, 96)));
}

TEST_F(GamepadHandlerTest, CancelWithoutStreamIsRefusedAndHarmless) {
  ASSERT_TRUE(dart.Cancel().success);
  const HANDLE device = AddDevice(StandardPad());
  SendPad(device, PadState());

  const Reply refused = dart.Cancel();

  EXPECT_FALSE(refused.success);
  EXPECT_EQ(refused.error_code, "error");
  EXPECT_EQ(refused.error_message, "No active stream to cancel");
  ASSERT_TRUE(dart.Listen().success);
  PadState held;
  held.buttons = {1};
  SendPad(device, held);
  EXPECT_THAT(Events(), ElementsAre(Down(0, 96)));
}

// Natively the default seams are the platform's null backend: no packet is
// ever fetched.
TEST(GamepadHandlerDefaultSeamsTest, HandlesNothingWithoutRawInput) {
  RecordingMessenger messenger;
  GamepadHandler handler;
  handler.Initialize(&messenger, nullptr);

  EXPECT_FALSE(handler.HandleRawInput(FakeHandle<HRAWINPUT__>(0x1000)));
  EXPECT_EQ(handler.LookupDevice(FakeHandle<void>(0x100)), nullptr);
  EXPECT_TRUE(messenger.HasHandler(kChannel));
}

}  // namespace
}  // namespace ostrel::test
