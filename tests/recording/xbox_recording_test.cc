// An Xbox pad's XInput collection recorded in the extended stream, where its
// triggers come from XInput while its slot matches: the recording holds what
// XInput said beside each packet, and a replay answers from it, so the
// check passes on a machine with no pad at all.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <nlohmann/json.hpp>
#include <string>
#include <utility>
#include <vector>

#include "platform/product_string_api.h"
#include "tests/recording/pad_recordings.h"
#include "tests/support/scripted_hid_parser.h"
#include "tests/support/scripted_raw_input.h"
#include "tests/support/xbox_collection.h"
#include "tools/record/recorder.h"
#include "tools/recording/recording_format.h"
#include "tools/replay/recording_replay.h"

namespace ostrel::test {
namespace {

using nlohmann::json;

// Idle while the match forms, both triggers alike (which the merged axis
// cannot show), then apart with a button (whose event comes before XInput
// is asked), then the slot loses its pad: the split again.
const std::vector<XboxState>& PadStates() {
  static const std::vector<XboxState> states = {
      {},     {},       {},      {200, 200}, {200, 200}, {255, 100, {1}},
      {0, 0}, {0, 255}, {90, 90}};
  return states;
}
constexpr std::size_t kSlotLostFrom = 7;

struct Replayed {
  replay::RecordingResult result;
  std::vector<json> events;
  std::string err;
};

Replayed Replay(const std::string& text, const replay::ReplayOptions& options) {
  ScriptedHidParser parser;
  parser.Add(XInputCollection(OSTREL_CORPUS_DIR));
  std::FILE* out = std::tmpfile();
  std::FILE* err = std::tmpfile();
  EXPECT_TRUE(out != nullptr && err != nullptr);
  Replayed replayed;
  replayed.result = replay::ReplayRecording(
      "xbox", text, options,
      {parser,
       [](const recording::Bytes&, recording::ParserReading* reading,
          std::string*) {
         *reading = recording::ParserReading();
         return true;
       }},
      out, err);
  for (const std::string& line :
       recording::SplitLines(TakeContents(out)).lines) {
    replayed.events.push_back(json::parse(line));
  }
  replayed.err = TakeContents(err);
  return replayed;
}

replay::ReplayOptions Check() {
  replay::ReplayOptions options;
  options.check = true;
  return options;
}

// The recording's lines, each as JSON, the header left out.
std::vector<json> Records(const std::string& text) {
  std::vector<json> records;
  const recording::Lines lines = recording::SplitLines(text);
  for (std::size_t i = 1; i < lines.lines.size(); ++i) {
    records.push_back(json::parse(lines.lines[i]));
  }
  return records;
}

std::string WithRecords(const std::string& text,
                        const std::function<void(json&)>& change) {
  std::string changed = recording::SplitLines(text).lines[0] + "\n";
  for (json record : Records(text)) {
    change(record);
    changed += record.dump() + "\n";
  }
  return changed;
}

std::vector<json> EventsOf(const std::string& text) {
  std::vector<json> events;
  for (const json& record : Records(text)) {
    if (record["type"] == "event") events.push_back(record["event"]);
  }
  return events;
}

std::vector<json> AxisEvents(const std::vector<json>& events) {
  std::vector<json> axes;
  for (const json& event : events) {
    if (event.contains("axisId")) axes.push_back(event);
  }
  return axes;
}

json Axis(int axis, double value) {
  return {{"axisId", axis},
          {"deviceId", 0},
          {"method", "onAxisEvent"},
          {"value", value}};
}

TEST(XboxRecordingTest, HoldsWhatXInputSaidAndReplaysItExactly) {
  const std::string text =
      RecordXboxCollection(OSTREL_CORPUS_DIR, PadStates(), kSlotLostFrom);
  // Both triggers alike came from XInput; after the slot was lost, the
  // split reads them as released.
  EXPECT_EQ(
      AxisEvents(EventsOf(text)),
      (std::vector<json>{Axis(17, 200 / 255.0), Axis(18, 200 / 255.0),
                         Axis(17, 1.0), Axis(18, 100 / 255.0), Axis(17, 0.0),
                         Axis(18, 0.0), Axis(18, 1.0), Axis(18, 0.0)}))
      << text;
  const std::vector<json> records = Records(text);
  ASSERT_EQ(records.front()["type"], "device");
  EXPECT_EQ(records.front()["xinputCollection"], true);
  // The standard layout that the extended devices channel announced, kept
  // for the plot: the built-in XInput entry, A as button 1, and the
  // triggers whole on 17 and 18, as the extended stream carries them apart.
  const json& layout = records.front()["layout"];
  EXPECT_EQ(layout["name"], "Xbox 360 Controller");
  EXPECT_EQ(layout["source"], "builtin");
  EXPECT_EQ(layout["a"]["button"], 1);
  EXPECT_EQ(layout["leftTrigger"], json({{"axisId", 17}, {"rest", 0}}));
  EXPECT_EQ(layout["rightTrigger"], json({{"axisId", 18}, {"rest", 0}}));
  // The replay reads the layout and writes the line back as it was.
  const std::string device_line = recording::SplitLines(text).lines[1];
  recording::Record device_record;
  std::string error;
  ASSERT_TRUE(recording::ReadRecord(device_line, &device_record, &error))
      << error;
  EXPECT_EQ(recording::RecordLine(device_record), device_line);
  int answered = 0;
  int empty_slots = 0;
  for (const json& record : records) {
    if (record["type"] != "packet") continue;
    for (const json& call : record.value("xinput", json::array())) {
      if (call["result"] == 0) {
        ++answered;
      } else {
        EXPECT_EQ(call["result"], ERROR_DEVICE_NOT_CONNECTED) << call;
        ++empty_slots;
      }
    }
  }
  EXPECT_GT(answered, 0) << text;
  EXPECT_GT(empty_slots, 0) << text;

  const Replayed replayed = Replay(text, Check());
  EXPECT_EQ(replayed.result, replay::RecordingResult::kOk) << replayed.err;
  EXPECT_EQ(replayed.events, EventsOf(text));
}

// A replay that does not answer as recorded is a difference, never a pass:
// without the recorded calls the split reads both triggers alike as
// released; without the device's flag the handler neither splits nor asks.
TEST(XboxRecordingTest, AReplayThatCannotAnswerAsRecordedIsADifference) {
  const std::string text =
      RecordXboxCollection(OSTREL_CORPUS_DIR, PadStates(), kSlotLostFrom);
  struct Case {
    const char* name;
    std::function<void(json&)> change;
    const char* message;
  };
  const Case cases[] = {
      {"no XInput calls", [](json& r) { r.erase("xinput"); },
       "the handler asked XInput for slot 0 where the recording holds no "
       "further call"},
      {"another slot recorded",
       [](json& r) {
         if (r.contains("xinput")) r["xinput"][0]["slot"] = 2;
       },
       "the handler asked XInput for slot 0 where the recording holds a call "
       "for slot 2"},
      {"not flagged", [](json& r) { r.erase("xinputCollection"); },
       "XInput call(s) that the handler did not make"},
  };
  for (const Case& c : cases) {
    const Replayed replayed = Replay(WithRecords(text, c.change), Check());
    EXPECT_EQ(replayed.result, replay::RecordingResult::kDifference) << c.name;
    EXPECT_NE(replayed.err.find(c.message), std::string::npos)
        << c.name << ": " << replayed.err;
  }
}

// Played in today's stream, which never asks XInput, the recorded calls go
// unasked without complaint, and the merged axis comes back.
TEST(XboxRecordingTest, TodaysStreamPlaysItWithoutXInput) {
  replay::ReplayOptions options;
  options.stream = recording::Stream::kBase;
  const Replayed replayed = Replay(
      RecordXboxCollection(OSTREL_CORPUS_DIR, PadStates(), kSlotLostFrom),
      options);
  EXPECT_EQ(replayed.result, replay::RecordingResult::kOk) << replayed.err;
  EXPECT_EQ(replayed.err, "");
  // Z as today's stream normalises it, around its midpoint.
  const auto merged = [](int left, int right) {
    return Axis(17, (0x8000 + (left - right) * 128 - 32767.5) / 32767.5);
  };
  EXPECT_EQ(AxisEvents(replayed.events),
            (std::vector<json>{merged(255, 100), merged(0, 0), merged(0, 255),
                               merged(0, 0)}));
}

}  // namespace
}  // namespace ostrel::test
