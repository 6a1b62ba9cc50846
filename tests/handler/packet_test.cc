// The packet path: fetching, checking and splitting a raw input packet into
// reports, and the baseline that a device's first report sets.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "tests/handler/gamepad_fixture.h"

namespace ostrel::test {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;

// Report layout: [0] report ID 0, [1] X (8-bit, 0..255), [2] one held button
// usage or 0.
ScriptedDevice TinyPad() {
  ScriptedDevice pad;
  pad.value_caps = {ValueCap(0x30, 0, 255, 8)};
  pad.values = {{0x30, 1, 8}};
  pad.button_caps = 1;
  pad.max_usage_list_length = 1;
  pad.button_offset = 2;
  pad.button_slots = 1;
  return pad;
}

// Two reports of the first device that the fixture adds (handle 0x100).
constexpr uint8_t kTwoReportPacket[] = {
    0x02, 0x00, 0x00, 0x00,                          // dwType: RIM_TYPEHID
    0x26, 0x00, 0x00, 0x00,                          // dwSize: 38
    0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,  // hDevice: 0x100
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,  // wParam
    0x03, 0x00, 0x00, 0x00,                          // dwSizeHid: 3
    0x02, 0x00, 0x00, 0x00,                          // dwCount: 2
    0x00, 0x80, 0x00,  // report 1: ID 0, X 128, no button
    0x00, 0xFF, 0x01,  // report 2: ID 0, X 255, button 1
};
static_assert(sizeof(kTwoReportPacket) == 38, "header, RAWHID, two reports");

TEST_F(GamepadHandlerTest, DecodesEveryReportOfAPacketAxesBeforeButtons) {
  const HANDLE device = AddDevice(TinyPad());
  ASSERT_EQ(device, FakeHandle<void>(0x100));
  const HRAWINPUT packet = raw_input.AddPacket(
      {{std::begin(kTwoReportPacket), std::end(kTwoReportPacket)}});

  EXPECT_TRUE(handler->HandleRawInput(packet));

  // The first report is the baseline; the second one sends its changes.
  EXPECT_THAT(Events(), ElementsAre(Axis(0, 0, 1.0), Down(0, 96)));
}

TEST_F(GamepadHandlerTest, FirstReportOfANewDeviceOnlySetsTheBaseline) {
  const HANDLE device = AddDevice(StandardPad());
  PadState held;
  held.x = 0;
  held.z = 200;
  held.hat = 0;
  held.buttons = {1, 13};

  EXPECT_TRUE(SendPad(device, held));
  EXPECT_THAT(Events(), IsEmpty());

  PadState next = held;
  next.y = 255;
  next.buttons = {1, 2, 13};
  EXPECT_TRUE(SendPad(device, next));
  EXPECT_THAT(Events(), ElementsAre(Axis(0, 1, 1.0), Down(0, 97)));
}

TEST_F(GamepadHandlerTest, FirstPacketWithThreeReportsSendsFromTheSecond) {
  const HANDLE device = AddDevice(StandardPad());
  PadState rest;
  PadState moved;
  moved.x = 255;
  PadState pressed = moved;
  pressed.buttons = {3};

  EXPECT_TRUE(
      SendPacket(device, kPadReportLength,
                 {PadReport(rest), PadReport(moved), PadReport(pressed)}));

  EXPECT_THAT(Events(), ElementsAre(Axis(0, 0, 1.0), Down(0, 99)));
}

TEST_F(GamepadHandlerTest, StickHeldAtFirstReportIsItsBaseline) {
  const HANDLE device = AddDevice(StandardPad());
  PadState away;
  away.x = 255;
  SendPad(device, away);
  SendPad(device, away);
  EXPECT_THAT(Events(), IsEmpty());

  SendPad(device, PadState());
  EXPECT_THAT(Events(), ElementsAre(Axis(0, 0, (128 - 127.5) / 127.5)));
}

TEST_F(GamepadHandlerTest, PacketWithoutReportsCreatesTheRecordOnly) {
  const HANDLE device = AddDevice(StandardPad());

  EXPECT_TRUE(SendPacket(device, kPadReportLength, {}));

  EXPECT_EQ(raw_input.discovery_attempts, 1);
  EXPECT_FALSE(handler->LookupDevice(device)->state.initialized);
  EXPECT_EQ(parser.value_reads(), 0);
  // Still the baseline: the next report sends nothing.
  PadState held;
  held.buttons = {1};
  SendPad(device, held);
  EXPECT_THAT(Events(), IsEmpty());
}

// A usage that a device's first report did not carry sends its first value
// at once, without a threshold; a report that lacks a usage leaves it alone.
TEST_F(GamepadHandlerTest, UsageFirstReadAfterTheBaselineIsSentAtOnce) {
  ScriptedDevice script;
  script.value_caps = {ValueCap(0x30, 0, 255, 8), ValueCap(0x31, 0, 255, 8)};
  script.values = {{0x30, 1, 8, /*report_id=*/1}, {0x31, 1, 8, 2}};
  const HANDLE device = AddDevice(script);

  SendReport(device, {1, 200});  // X only: the baseline
  SendReport(device, {2, 128});  // Y only
  SendReport(device, {1, 201});  // X, one step against its own baseline

  EXPECT_THAT(Events(), ElementsAre(Axis(0, 1, (128 - 127.5) / 127.5),
                                    Axis(0, 0, (201 - 127.5) / 127.5)));
}

// A packet of the same device that follows a longer one: the bytes beyond
// the new packet, left from the longer one, are never decoded.
TEST_F(GamepadHandlerTest, BytesOfAnEarlierLongerPacketAreNeverDecoded) {
  const HANDLE device = AddDevice(TinyPad());
  SendPacket(device, 3, {{0, 0x80, 0}, {0, 0x80, 1}});
  Events();

  // Claims two reports, carries one.
  EXPECT_TRUE(handler->HandleRawInput(
      raw_input.AddPacket({HidPacket(device, 3, 2, {0, 0x80, 0})})));

  EXPECT_THAT(Events(), ElementsAre(Up(0, 96)));
  EXPECT_EQ(parser.button_reports().size(), 3u);
}

// A messenger whose Send runs `pump` once, after recording the message: what
// a sink that pumps window messages while it sends would bring in.
class PumpingMessenger : public RecordingMessenger {
 public:
  void Send(const std::string& channel, const uint8_t* message,
            size_t message_size,
            flutter::BinaryReply reply = nullptr) const override {
    RecordingMessenger::Send(channel, message, message_size, std::move(reply));
    if (pump) std::exchange(pump, nullptr)();
  }

  mutable std::function<void()> pump;
};

// Report layout: [0] report ID 0, [1] X (8-bit, 0..255), [2..3] held button
// usages.
ScriptedDevice TwoButtonPad() {
  ScriptedDevice pad = TinyPad();
  pad.max_usage_list_length = 2;
  pad.button_slots = 2;
  return pad;
}

// A packet that arrives while the handler sends an event of another packet
// (device 1 inside device 0's first event) is decoded on its own, and the
// outer packet goes on from its own bytes and its own button list.
struct NestedCase {
  std::string name;
  std::vector<std::vector<BYTE>> outer;  // device 0's reports
  std::vector<std::vector<BYTE>> inner;  // device 1's reports
  std::vector<Event> events;
};

void PrintTo(const NestedCase& c, std::ostream* out) { *out << c.name; }

class NestedPacketTest : public GamepadHandlerTest,
                         public ::testing::WithParamInterface<NestedCase> {};

TEST_P(NestedPacketTest, IsDecodedWithBuffersOfItsOwn) {
  const NestedCase& c = GetParam();
  PumpingMessenger pumping;
  DartSide pumping_dart(pumping);
  handler->Initialize(&pumping, window);
  ASSERT_TRUE(pumping_dart.Listen().success);
  const HANDLE outer = AddDevice(TwoButtonPad());
  const HANDLE inner = AddDevice(TwoButtonPad());
  SendReport(outer, {0, 0x80, 0, 0});
  SendReport(inner, {0, 0x80, 0, 0});
  ASSERT_THAT(pumping_dart.TakeEvents(), IsEmpty());
  std::vector<BYTE> inner_bytes;
  for (const auto& report : c.inner) {
    inner_bytes.insert(inner_bytes.end(), report.begin(), report.end());
  }
  const HRAWINPUT nested = raw_input.AddPacket(
      {HidPacket(inner, 4, static_cast<DWORD>(c.inner.size()), inner_bytes)});
  pumping.pump = [&] { EXPECT_TRUE(handler->HandleRawInput(nested)); };

  EXPECT_TRUE(SendPacket(outer, 4, c.outer));

  EXPECT_THAT(pumping_dart.TakeEvents(), ElementsAreArray(c.events));
  handler.reset();  // while the messenger it was given is still there
}

INSTANTIATE_TEST_SUITE_P(
    Packets, NestedPacketTest,
    ::testing::Values(
        // Both packets are the same size, so that a shared buffer would
        // hand the outer packet's second report the inner packet's bytes.
        NestedCase{"during an axis event",
                   {{0, 0xFF, 0, 0}, {0, 0xFF, 1, 0}},
                   {{0, 0x00, 0, 0}, {0, 0x00, 0, 0}},
                   {Axis(0, 0, 1.0), Axis(1, 0, -1.0), Down(0, 96)}},
        // A shared button list would hand the outer press loop the inner
        // report's usages.
        NestedCase{"during a button event",
                   {{0, 0x80, 1, 2}},
                   {{0, 0x80, 3, 0}},
                   {Down(0, 96), Down(1, 99), Down(0, 97)}}),
    CaseName());

// Packets that cannot be a HID packet of a known layout are dropped before
// any device is looked up.
struct DroppedCase {
  std::string name;
  void (*spoil)(ScriptedRawInput::Packet& packet);
};

void PrintTo(const DroppedCase& c, std::ostream* out) { *out << c.name; }

class DroppedPacketTest : public GamepadHandlerTest,
                          public ::testing::WithParamInterface<DroppedCase> {};

TEST_P(DroppedPacketTest, IsDroppedWithoutLookup) {
  const HANDLE device = AddDevice(TinyPad());
  ScriptedRawInput::Packet packet{HidPacket(device, 3, 1, {0, 0x80, 1})};
  GetParam().spoil(packet);

  EXPECT_FALSE(handler->HandleRawInput(raw_input.AddPacket(packet)));

  EXPECT_EQ(raw_input.discovery_attempts, 0);
  EXPECT_THAT(Events(), IsEmpty());
}

INSTANTIATE_TEST_SUITE_P(
    Packets, DroppedPacketTest,
    ::testing::Values(DroppedCase{"size query leaves the size at 0",
                                  [](ScriptedRawInput::Packet& p) {
                                    p.reported_size = 0;
                                  }},
                      DroppedCase{"fetch returns another size",
                                  [](ScriptedRawInput::Packet& p) {
                                    p.fetch_result =
                                        static_cast<UINT>(p.bytes.size() - 1);
                                  }},
                      DroppedCase{"not from a HID device",
                                  [](ScriptedRawInput::Packet& p) {
                                    p.bytes[0] = 0;  // RIM_TYPEMOUSE
                                  }},
                      DroppedCase{"header only",
                                  [](ScriptedRawInput::Packet& p) {
                                    p.bytes.resize(sizeof(RAWINPUTHEADER));
                                  }},
                      DroppedCase{"header and dwSizeHid, no dwCount",
                                  [](ScriptedRawInput::Packet& p) {
                                    p.bytes.resize(sizeof(RAWINPUTHEADER) + 4);
                                  }}),
    CaseName());

// Only reports that lie wholly inside the fetched bytes are decoded,
// whatever the header claims.
struct BoundsCase {
  std::string name;
  DWORD report_length;
  DWORD report_count;
  std::size_t bytes;  // report bytes that the packet really carries
  std::size_t decoded;
};

void PrintTo(const BoundsCase& c, std::ostream* out) { *out << c.name; }

class PacketBoundsTest : public GamepadHandlerTest,
                         public ::testing::WithParamInterface<BoundsCase> {};

TEST_P(PacketBoundsTest, DecodesOnlyWholeReportsInsideThePacket) {
  const BoundsCase& c = GetParam();
  const HANDLE device = AddDevice(TinyPad());
  std::vector<BYTE> bytes(c.bytes);
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    bytes[i] = static_cast<BYTE>(i % 3 == 2 ? 1 + i / 3 : 0);
  }

  EXPECT_TRUE(handler->HandleRawInput(raw_input.AddPacket(
      {HidPacket(device, c.report_length, c.report_count, bytes)})));

  ASSERT_EQ(parser.button_reports().size(), c.decoded);
  for (std::size_t i = 0; i < c.decoded; ++i) {
    EXPECT_THAT(parser.button_reports()[i],
                ElementsAre(0, 0, static_cast<BYTE>(1 + i)));
  }
  EXPECT_EQ(handler->LookupDevice(device)->state.initialized, c.decoded > 0);
}

INSTANTIATE_TEST_SUITE_P(
    Packets, PacketBoundsTest,
    ::testing::Values(
        BoundsCase{"as claimed", 3, 2, 6, 2},
        BoundsCase{"claims three, carries two", 3, 3, 6, 2},
        BoundsCase{"last report cut short", 3, 3, 8, 2},
        BoundsCase{"claims a report longer than the packet", 64, 1, 6, 0},
        BoundsCase{"count times size wraps to 0 in 32 bits", 0x80000000u, 2, 6,
                   0},
        BoundsCase{"count times size wraps below the carried size", 3,
                   0x55555556u, 6, 2},
        BoundsCase{"zero-length reports", 0, 5, 6, 0},
        BoundsCase{"no reports", 3, 0, 6, 0}),
    CaseName());

}  // namespace
}  // namespace ostrel::test
