#include "tools/record/recorder.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "bench/pad_motion.h"
#include "bench/stream_seams.h"
#include "platform/product_string_api.h"
#include "platform/xinput_api.h"
#include "tests/recording/pad_recordings.h"
#include "tests/support/scripted_hid_parser.h"
#include "tests/support/scripted_raw_input.h"
#include "tools/recording/recording_format.h"
#include "tools/replay/recording_replay.h"

namespace ostrel::test {
namespace {

using recording::Record;

// A recorder on scripted seams that keeps its lines, with an empty parser
// reading and the clock standing still.
struct ScriptedRecorder {
  ScriptedRecorder(RawInputApi& raw_input, HidParserApi& parser)
      : recorder(
            {raw_input, parser, DefaultProductStringApi(), DefaultXInputApi()},
            [](const std::vector<BYTE>&) { return recording::ParserReading(); },
            [this](const std::string& line) { lines.push_back(line); },
            [] { return std::int64_t{0}; }) {}

  std::vector<std::string> lines;
  record::Recorder recorder;
};

// Every recording that the recorder makes reads back, and what was read is
// written as the same bytes.
TEST(RecorderTest, RecordingsReadBackAndAreWrittenAsTheSameBytes) {
  for (const PadRecording& made : MakePadRecordings()) {
    const recording::Lines lines = recording::SplitLines(made.text);
    ASSERT_EQ(lines.cut_line, 0) << made.name;
    ASSERT_GT(lines.lines.size(), 1u) << made.name;
    recording::Header header;
    std::string error;
    ASSERT_EQ(recording::ReadHeader(lines.lines[0], &header, &error),
              recording::HeaderResult::kOk)
        << made.name << ": " << error;
    EXPECT_EQ(recording::HeaderLine(header), lines.lines[0]) << made.name;
    std::set<Record::Kind> kinds;
    for (std::size_t i = 1; i < lines.lines.size(); ++i) {
      Record record;
      ASSERT_TRUE(recording::ReadRecord(lines.lines[i], &record, &error))
          << made.name << " line " << i + 1 << ": " << error;
      EXPECT_EQ(recording::RecordLine(record), lines.lines[i])
          << made.name << " line " << i + 1;
      kinds.insert(record.kind);
    }
    // Devices, packets, events and removals, so every writer is covered.
    EXPECT_EQ(kinds.size(), 4u) << made.name;
  }
}

// What a replay needs: a device is recorded before its first packet, every
// event follows the packet or removal that caused it (never a device or
// product record, nor the packet of another device), and a removal comes
// before its releases. No discovery fails here, so the handler's device ids
// are the recording's numbers.
TEST(RecorderTest, RecordsComeInTheOrderAReplayNeeds) {
  for (const PadRecording& made : MakePadRecordings()) {
    const recording::Lines lines = recording::SplitLines(made.text);
    std::set<std::uint32_t> connected;
    Record::Kind cause = Record::Kind::kDevice;
    std::uint32_t cause_device = 0;
    int removals = 0;
    for (std::size_t i = 1; i < lines.lines.size(); ++i) {
      Record record;
      std::string error;
      ASSERT_TRUE(recording::ReadRecord(lines.lines[i], &record, &error));
      const std::string where = made.name + " line " + std::to_string(i + 1);
      switch (record.kind) {
        case Record::Kind::kDevice:
          EXPECT_TRUE(connected.insert(record.device.device).second) << where;
          EXPECT_EQ(record.device.usage, 5u) << where;
          EXPECT_FALSE(record.device.preparsed_data.empty()) << where;
          break;
        case Record::Kind::kPacket:
          EXPECT_EQ(connected.count(record.packet.device), 1u) << where;
          cause_device = record.packet.device;
          break;
        case Record::Kind::kRemoval:
          EXPECT_EQ(connected.erase(record.removal.device), 1u) << where;
          cause_device = record.removal.device;
          ++removals;
          break;
        case Record::Kind::kEvent:
          EXPECT_TRUE(cause == Record::Kind::kPacket ||
                      cause == Record::Kind::kRemoval)
              << where;
          EXPECT_EQ(record.event.value("deviceId", -1),
                    static_cast<int>(cause_device))
              << where;
          continue;
        case Record::Kind::kProduct:
          break;
      }
      cause = record.kind;
    }
    EXPECT_GE(removals, 1) << made.name;
  }
}

// What ReplayPadRecording wrote to its two files.
struct Replayed {
  replay::RecordingResult result;
  std::vector<std::string> out;  // the events printed, one JSON line each
  std::string err;
};

Replayed Replay(const PadRecording& made,
                const replay::ReplayOptions& options) {
  std::FILE* out = std::tmpfile();
  std::FILE* err = std::tmpfile();
  EXPECT_TRUE(out != nullptr && err != nullptr);
  Replayed replayed;
  replayed.result = ReplayPadRecording(made, options, out, err);
  replayed.out = recording::SplitLines(TakeContents(out)).lines;
  replayed.err = TakeContents(err);
  return replayed;
}

// The recorded events, as their JSON values.
std::vector<nlohmann::json> RecordedEvents(const PadRecording& made) {
  std::vector<nlohmann::json> events;
  const recording::Lines lines = recording::SplitLines(made.text);
  for (std::size_t i = 1; i < lines.lines.size(); ++i) {
    const nlohmann::json line = nlohmann::json::parse(lines.lines[i]);
    if (line.value("type", "") == "event") events.push_back(line["event"]);
  }
  return events;
}

std::vector<nlohmann::json> Parsed(const std::vector<std::string>& lines) {
  std::vector<nlohmann::json> values;
  for (const std::string& line : lines) {
    values.push_back(nlohmann::json::parse(line));
  }
  return values;
}

const PadRecording& Extended(const std::vector<PadRecording>& made) {
  for (const PadRecording& recording : made) {
    if (recording.stream == recording::Stream::kExtended) return recording;
  }
  ADD_FAILURE() << "no recording of the extended stream";
  return made.front();
}

// An extended recording says so in its header and holds what only the
// extended stream sends: the DualShock 4's buttons 13 and 14 as 200 and 201
// with their numbers, the Xbox pad's Simulation-page triggers as 22 and 23,
// its button 15 as 202; today's recordings hold none of it.
TEST(RecorderTest, ExtendedRecordingHoldsTheExtendedStreamsEvents) {
  for (const PadRecording& made : MakePadRecordings()) {
    recording::Header header;
    std::string error;
    ASSERT_EQ(recording::ReadHeader(recording::SplitLines(made.text).lines[0],
                                    &header, &error),
              recording::HeaderResult::kOk);
    EXPECT_EQ(header.stream, made.stream) << made.name;
    std::set<int> axes;
    std::set<std::pair<int, int>> numbered;  // (keyCode, button)
    for (const nlohmann::json& event : RecordedEvents(made)) {
      if (event.contains("axisId")) axes.insert(event["axisId"].get<int>());
      if (event.contains("button")) {
        numbered.insert({event["keyCode"].get<int>(), event["button"]});
      }
    }
    if (made.stream == recording::Stream::kExtended) {
      EXPECT_TRUE(axes.count(22) == 1 && axes.count(23) == 1) << made.name;
      for (const auto& expected :
           {std::pair<int, int>{200, 13}, {201, 14}, {202, 15}, {96, 1}}) {
        EXPECT_EQ(numbered.count(expected), 1u)
            << made.name << ": " << expected.first;
      }
    } else {
      EXPECT_TRUE(numbered.empty()) << made.name;
      EXPECT_TRUE(axes.empty() || *axes.rbegin() <= 18) << made.name;
    }
  }
}

// Every recording, of either stream, replays in its own stream and passes
// the check; the replay prints exactly the recorded events.
TEST(RecorderTest, EveryRecordingReplaysInItsStreamAndPassesTheCheck) {
  for (const PadRecording& made : MakePadRecordings()) {
    replay::ReplayOptions options;
    options.check = true;
    const Replayed replayed = Replay(made, options);
    EXPECT_EQ(replayed.result, replay::RecordingResult::kOk)
        << made.name << ": " << replayed.err;
    EXPECT_EQ(Parsed(replayed.out), RecordedEvents(made)) << made.name;
  }
}

// A check compares like with like: asked to check a recording against the
// other stream, the replay refuses before it plays anything, and says why.
// Asked for its own stream by name, it checks as usual.
TEST(RecorderTest, CheckAgainstTheOtherStreamIsRefused) {
  for (const PadRecording& made : MakePadRecordings()) {
    const bool extended = made.stream == recording::Stream::kExtended;
    const recording::Stream other =
        extended ? recording::Stream::kBase : recording::Stream::kExtended;
    replay::ReplayOptions options;
    options.check = true;
    options.stream = other;
    const Replayed refused = Replay(made, options);
    EXPECT_EQ(refused.result, replay::RecordingResult::kBadInput) << made.name;
    EXPECT_TRUE(refused.out.empty()) << made.name;
    const std::string own = recording::StreamName(made.stream);
    EXPECT_NE(
        refused.err.find("line 1: the recording holds events of the " + own +
                         " stream; a check compares them with "
                         "the " +
                         own + " stream's only, not with the " +
                         recording::StreamName(other) + " stream's"),
        std::string::npos)
        << made.name << ": " << refused.err;

    options.stream = made.stream;
    EXPECT_EQ(Replay(made, options).result, replay::RecordingResult::kOk)
        << made.name;
  }
}

// Without a check, a recording plays in the stream asked for: the extended
// recording in today's stream sends no button numbers and no axis past 18,
// and so differs from what was recorded.
TEST(RecorderTest, ExtendedRecordingPlaysInTodaysStreamWhenAsked) {
  const std::vector<PadRecording> made = MakePadRecordings();
  const PadRecording& extended = Extended(made);
  replay::ReplayOptions options;
  options.stream = recording::Stream::kBase;
  const Replayed replayed = Replay(extended, options);
  ASSERT_EQ(replayed.result, replay::RecordingResult::kOk) << replayed.err;
  const std::vector<nlohmann::json> events = Parsed(replayed.out);
  ASSERT_FALSE(events.empty());
  for (const nlohmann::json& event : events) {
    EXPECT_FALSE(event.contains("button")) << event;
    EXPECT_LE(event.value("axisId", 0), 18) << event;
  }
  EXPECT_NE(events, RecordedEvents(extended));
}

// The recorder registers through the handler, adding the background flag
// to what the handler asks for, and the handler's removal ends it.
TEST(RecorderTest, RegistersInTheBackgroundThroughTheHandler) {
  ScriptedRawInput raw_input;
  ScriptedHidParser parser;
  std::vector<std::string> lines;
  {
    ScriptedRecorder scripted(raw_input, parser);
    record::Recorder& recorder = scripted.recorder;
    std::string error;
    ASSERT_EQ(recorder.Start(FakeHandle<HWND__>(0x42), &error),
              record::Recorder::StartResult::kOk)
        << error;
    recorder.Stop();
    lines = scripted.lines;
  }
  ASSERT_EQ(raw_input.registrations.size(), 2u);
  for (const RAWINPUTDEVICE& entry : raw_input.registrations[0].entries) {
    EXPECT_EQ(entry.dwFlags, RIDEV_DEVNOTIFY | RIDEV_INPUTSINK);
    EXPECT_EQ(entry.hwndTarget, FakeHandle<HWND__>(0x42));
  }
  for (const RAWINPUTDEVICE& entry : raw_input.registrations[1].entries) {
    EXPECT_EQ(entry.dwFlags, RIDEV_REMOVE);
  }
  EXPECT_TRUE(lines.empty());
}

// A device that raw input cannot describe yet (as Wine announces one a
// moment early) has its packets left out before the handler sees them, so
// that no failed discovery spends a device id that a replay would not.
TEST(RecorderTest, LeavesOutPacketsOfADeviceNotDescribedYet) {
  ScriptedRawInput raw_input;
  stream::LayoutHidParser parser;
  ScriptedRecorder scripted(raw_input, parser);
  record::Recorder& recorder = scripted.recorder;
  const std::vector<std::string>& lines = scripted.lines;
  std::string error;
  ASSERT_EQ(recorder.Start(nullptr, &error),
            record::Recorder::StartResult::kOk);
  const stream::ReportLayout layout = stream::Ds4UsbLayout();
  HANDLE pad = FakeHandle<void>(0x77);
  raw_input.devices[pad].preparsed = parser.Add(layout);
  stream::PadMotion motion(layout, 1);
  std::vector<BYTE> report(layout.length);
  for (int i = 0; i < 3; ++i) {
    if (i == 2)
      raw_input.devices[pad].info = RID_DEVICE_INFO_HID{1, 2, 3, 1, 5};
    motion.Next(report.data());
    recorder.OnRawInput(
        raw_input.Deliver(pad, report.data(), layout.length, 1));
  }
  EXPECT_EQ(recorder.skipped(), 2);
  EXPECT_EQ(recorder.packets(), 1);
  ASSERT_GE(lines.size(), 2u);
  Record device;
  ASSERT_TRUE(recording::ReadRecord(lines[0], &device, &error)) << error;
  ASSERT_EQ(device.kind, Record::Kind::kDevice);
  EXPECT_EQ(device.device.device, 0u);
  EXPECT_EQ(device.device.vendor_id, 1u);
  for (std::size_t i = 2; i < lines.size(); ++i) {
    Record event;
    ASSERT_TRUE(recording::ReadRecord(lines[i], &event, &error)) << error;
    ASSERT_EQ(event.kind, Record::Kind::kEvent);
    EXPECT_EQ(event.event.value("deviceId", -1), 0) << lines[i];
  }
  recorder.Stop();
}

}  // namespace
}  // namespace ostrel::test
