// What the handler allocates on its own per packet, counted by the replaced
// global operator new: nothing once it has seen a device's first reports.
// Every packet is scripted before a counted stretch begins, the parser and
// the messenger allocate nothing, so what a stretch counts is the handler's
// work and the sink's. The sink (the client wrapper's, which encodes each
// event into an envelope of its own) is measured apart, on the same event
// values, and taken out.
#include <flutter/encodable_value.h>
#include <flutter/standard_method_codec.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "bench/allocation_counter.h"
#include "bench/pad_motion.h"
#include "bench/stream_seams.h"
#include "manual_controls/gamepad_handler.h"
#include "tests/support/scripted_raw_input.h"

namespace ostrel::test {
namespace {

using memory::CurrentHeapCounts;

const HANDLE kPad = FakeHandle<void>(0x100);

// Allocations that encoding `event` into a success envelope makes, and
// releasing the envelope: what the sink spends on one event.
std::uint64_t EncodingAllocations(const flutter::EncodableValue& event) {
  const auto& codec = flutter::StandardMethodCodec::GetInstance();
  codec.EncodeSuccessEnvelope(&event);  // whatever the codec makes only once
  const std::uint64_t before = CurrentHeapCounts().allocations;
  codec.EncodeSuccessEnvelope(&event);
  return CurrentHeapCounts().allocations - before;
}

flutter::EncodableValue AxisEvent() {
  return flutter::EncodableValue(flutter::EncodableMap{
      {flutter::EncodableValue("axisId"), flutter::EncodableValue(0)},
      {flutter::EncodableValue("deviceId"), flutter::EncodableValue(0)},
      {flutter::EncodableValue("method"),
       flutter::EncodableValue("onAxisEvent")},
      {flutter::EncodableValue("value"), flutter::EncodableValue(0.5)}});
}

flutter::EncodableValue ExtendedButtonEvent(const char* action) {
  return flutter::EncodableValue(flutter::EncodableMap{
      {flutter::EncodableValue("action"), flutter::EncodableValue(action)},
      {flutter::EncodableValue("button"), flutter::EncodableValue(13)},
      {flutter::EncodableValue("deviceId"), flutter::EncodableValue(0)},
      {flutter::EncodableValue("keyCode"), flutter::EncodableValue(200)},
      {flutter::EncodableValue("method"),
       flutter::EncodableValue("onButtonEvent")}});
}

flutter::EncodableValue ButtonEvent(const char* action) {
  return flutter::EncodableValue(flutter::EncodableMap{
      {flutter::EncodableValue("action"), flutter::EncodableValue(action)},
      {flutter::EncodableValue("deviceId"), flutter::EncodableValue(0)},
      {flutter::EncodableValue("keyCode"), flutter::EncodableValue(96)},
      {flutter::EncodableValue("method"),
       flutter::EncodableValue("onButtonEvent")}});
}

class HandlerAllocation : public ::testing::Test {
 protected:
  HandlerAllocation() : HandlerAllocation(stream::Ds4UsbLayout(), false) {}
  HandlerAllocation(stream::ReportLayout layout, bool extended)
      : layout_(std::move(layout)), handler_(raw_input_, parser_) {
    raw_input_.devices[kPad].preparsed = parser_.Add(layout_);
    handler_.Initialize(&messenger_, nullptr);
    EXPECT_TRUE(messenger_.Listen(extended));
  }

  // One packet per state, in turn, `count` packets in all.
  std::vector<HRAWINPUT> Packets(const std::vector<stream::PadState>& states,
                                 std::size_t count) {
    std::vector<HRAWINPUT> packets;
    std::vector<BYTE> report(layout_.length);
    for (std::size_t i = 0; i < count; ++i) {
      stream::WriteReport(layout_, states[i % states.size()], report.data());
      packets.push_back(
          raw_input_.AddPacket({HidPacket(kPad, layout_.length, 1, report)}));
    }
    return packets;
  }

  // Allocations made while the handler takes `packets`.
  std::uint64_t Handle(const std::vector<HRAWINPUT>& packets) {
    const std::uint64_t before = CurrentHeapCounts().allocations;
    for (HRAWINPUT packet : packets) {
      if (!handler_.HandleRawInput(packet)) ++dropped_;
    }
    return CurrentHeapCounts().allocations - before;
  }

  std::uint64_t Events() const {
    return messenger_.axis_events() + messenger_.button_events();
  }

  const stream::ReportLayout layout_;
  stream::LayoutHidParser parser_;
  ScriptedRawInput raw_input_;
  stream::CountingMessenger messenger_;
  GamepadHandler handler_;
  int dropped_ = 0;
};

struct StreamCase {
  std::string name;
  std::vector<stream::PadState> states;  // taken in turn, one per packet
  std::uint64_t axis_events_per_packet;
  std::uint64_t button_events_per_packet;  // as many down as up
};

void PrintTo(const StreamCase& c, std::ostream* out) { *out << c.name; }

class HandlerAllocationByStream
    : public HandlerAllocation,
      public ::testing::WithParamInterface<StreamCase> {};

TEST_P(HandlerAllocationByStream, AllocatesOnlyInTheSink) {
  const StreamCase& c = GetParam();
  constexpr std::size_t kWarmUp = 8;
  constexpr std::size_t kCounted = 1000;
  const std::vector<HRAWINPUT> warm_up = Packets(c.states, kWarmUp);
  const std::vector<HRAWINPUT> counted = Packets(c.states, kCounted);
  const std::uint64_t per_axis_event = EncodingAllocations(AxisEvent());
  const std::uint64_t per_down = EncodingAllocations(ButtonEvent("down"));
  const std::uint64_t per_up = EncodingAllocations(ButtonEvent("up"));
  Handle(warm_up);
  const std::uint64_t axis_before = messenger_.axis_events();
  const std::uint64_t button_before = messenger_.button_events();

  const std::uint64_t allocations = Handle(counted);

  const std::uint64_t axis_events = messenger_.axis_events() - axis_before;
  const std::uint64_t button_events =
      messenger_.button_events() - button_before;
  ASSERT_EQ(dropped_, 0);
  ASSERT_EQ(messenger_.other_messages(), 0u);
  ASSERT_EQ(axis_events, kCounted * c.axis_events_per_packet);
  ASSERT_EQ(button_events, kCounted * c.button_events_per_packet);
  const std::uint64_t sinks =
      axis_events * per_axis_event + button_events / 2 * (per_down + per_up);
  EXPECT_EQ(allocations, sinks)
      << "the handler's own: " << static_cast<std::int64_t>(allocations - sinks)
      << " over " << kCounted << " packets; the sink's: " << sinks;
}

INSTANTIATE_TEST_SUITE_P(
    Streams, HandlerAllocationByStream,
    ::testing::Values(
        StreamCase{
            "unchanged", {stream::Ds4UsbState(0.0, 0.0, 0.0, -1, 0)}, 0, 0},
        StreamCase{"moving stick",
                   {stream::Ds4UsbState(0.0, 0.0, 0.3, -1, 0),
                    stream::Ds4UsbState(0.0, 0.0, -0.3, -1, 0)},
                   1,
                   0},
        // Six axes, the hat from up to down (one key up, one down) and
        // buttons 1-4 against 5-8.
        StreamCase{"everything",
                   {stream::Ds4UsbState(0.5, 0.2, 0.5, 0, 0x0F),
                    stream::Ds4UsbState(-0.5, 0.9, -0.5, 4, 0xF0)},
                   6,
                   10}),
    [](const ::testing::TestParamInfo<StreamCase>& info) {
      std::string name;
      for (char c : info.param.name) name += c == ' ' ? '_' : c;
      return name;
    });

// The extended stream on an Xbox One S over Bluetooth: its Simulation-page
// triggers, read by data index, and buttons past 12, whose events carry
// their number, cost the handler nothing either.
class ExtendedStreamAllocation : public HandlerAllocation {
 protected:
  ExtendedStreamAllocation()
      : HandlerAllocation(stream::XboxOneSBluetoothLayout(), true) {}
};

TEST_F(ExtendedStreamAllocation, AllocatesOnlyInTheSink) {
  // Fields: Y, X, Rz, Z, brake, accelerator, hat. Buttons 13 to 15 against
  // button 1: four button events a packet, as many down as up.
  const std::vector<stream::PadState> states = {
      {{0.0, 0.0, 0.0, 0.0, 0.2, 0.8, 0.0}, -1, 0x7000},
      {{0.0, 0.0, 0.0, 0.0, 0.8, 0.2, 0.0}, -1, 0x0001}};
  constexpr std::size_t kCounted = 1000;
  const std::vector<HRAWINPUT> warm_up = Packets(states, 8);
  const std::vector<HRAWINPUT> counted = Packets(states, kCounted);
  const std::uint64_t per_axis_event = EncodingAllocations(AxisEvent());
  const std::uint64_t per_down =
      EncodingAllocations(ExtendedButtonEvent("down"));
  const std::uint64_t per_up = EncodingAllocations(ExtendedButtonEvent("up"));
  Handle(warm_up);
  const std::uint64_t events_before = Events();

  const std::uint64_t allocations = Handle(counted);

  ASSERT_EQ(dropped_, 0);
  ASSERT_EQ(messenger_.other_messages(), 0u);
  const std::uint64_t axis_events = kCounted * 2;
  const std::uint64_t button_events = kCounted * 4;
  ASSERT_EQ(Events() - events_before, axis_events + button_events);
  const std::uint64_t sinks =
      axis_events * per_axis_event + button_events / 2 * (per_down + per_up);
  EXPECT_EQ(allocations, sinks)
      << "the handler's own: " << static_cast<std::int64_t>(allocations - sinks)
      << " over " << kCounted << " packets; the sink's: " << sinks;
}

// A packet beyond the size whose buffer the handler keeps: its memory is
// gone once the packet is done, and the packets after it allocate nothing.
TEST_F(HandlerAllocation, OversizedPacketKeepsNoMemory) {
  const std::vector<stream::PadState> rest = {
      stream::Ds4UsbState(0.0, 0.0, 0.0, -1, 0)};
  constexpr DWORD kReports = 70 * 1024 / 64;  // 70 KiB of reports
  std::vector<BYTE> reports(layout_.length * kReports);
  for (DWORD i = 0; i < kReports; ++i) {
    stream::WriteReport(layout_, rest[0], reports.data() + i * layout_.length);
  }
  const HRAWINPUT oversized = raw_input_.AddPacket(
      {HidPacket(kPad, layout_.length, kReports, reports)});
  const std::vector<HRAWINPUT> before = Packets(rest, 8);
  const std::vector<HRAWINPUT> after = Packets(rest, 8);
  Handle(before);
  const std::uint64_t live_bytes = CurrentHeapCounts().live_bytes;

  Handle({oversized});

  EXPECT_EQ(CurrentHeapCounts().live_bytes, live_bytes);
  EXPECT_EQ(Handle(after), 0u);
  EXPECT_EQ(dropped_, 0);
  EXPECT_EQ(Events(), 0u);
}

}  // namespace
}  // namespace ostrel::test
