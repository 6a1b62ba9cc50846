/*
 * Makes recordings by driving the recorder over scripted raw input and a LayoutHidParser.
 * PadMotion fills one report per pad per round, and the recorder's lines are appended to a string
 * after a header line. Each recording keeps its layouts in the order the parser learned them, so
 * ReplayPadRecording can build a parser that resolves the recorded preparsed data. Both sides turn
 * preparsed data into a reading through ReadLayout. RecordXboxCollection uses the scripted parser
 * and XInput instead, and TakeContents collects what a replay wrote to a temporary file.
 */
#include "tests/recording/pad_recordings.h"

#include <cstdint>
#include <functional>
#include <utility>

#include "bench/pad_motion.h"
#include "bench/stream_seams.h"
#include "platform/product_string_api.h"
#include "platform/xinput_api.h"
#include "tests/support/scripted_hid_parser.h"
#include "tests/support/scripted_raw_input.h"
#include "tools/record/recorder.h"
#include "tools/recording/recording_format.h"

namespace ostrel::test {
namespace {

using stream::LayoutHidParser;
using stream::PadMotion;
using stream::ReportLayout;

// The layout is what the parser learns; info is what raw input reports as the device's HID
// description.
struct Pad {
  ReportLayout layout;
  RID_DEVICE_INFO_HID info;
};

// What a parser reads from the preparsed data, in the recording's terms;
// enough of it that the device records carry their layout.
recording::ParserReading ReadLayout(HidParserApi& parser,
                                    const std::vector<BYTE>& preparsed_data) {
  recording::ParserReading reading;
  auto* preparsed = reinterpret_cast<PHIDP_PREPARSED_DATA>(
      const_cast<BYTE*>(preparsed_data.data()));
  HIDP_CAPS caps{};
  // If the caps cannot be read, the reading stays empty.
  if (parser.HidP_GetCaps(preparsed, &caps) != HIDP_STATUS_SUCCESS) {
    return reading;
  }
  reading.caps = {{"InputReportByteLength", caps.InputReportByteLength},
                  {"NumberInputButtonCaps", caps.NumberInputButtonCaps},
                  {"NumberInputValueCaps", caps.NumberInputValueCaps},
                  {"Usage", caps.Usage},
                  {"UsagePage", caps.UsagePage}};
  // The buffer and the in/out length are both sized from the caps. The status is ignored and every
  // entry of the vector is copied into the reading.
  std::vector<HIDP_VALUE_CAPS> value_caps(caps.NumberInputValueCaps);
  USHORT length = caps.NumberInputValueCaps;
  parser.HidP_GetValueCaps(HidP_Input, value_caps.data(), &length, preparsed);
  for (const HIDP_VALUE_CAPS& cap : value_caps) {
    reading.value_caps.push_back({{"BitSize", cap.BitSize},
                                  {"LogicalMax", cap.LogicalMax},
                                  {"LogicalMin", cap.LogicalMin},
                                  {"UsagePage", cap.UsagePage}});
  }
  return reading;
}

// Plays `packets` rounds of every pad (one packet each per round) through
// a recorder; `unplug_at` > 0 removes the first pad at that round and plugs
// it in again, with a new handle, at the next.
PadRecording Record(std::string name, const std::vector<Pad>& pads, int packets,
                    int unplug_at,
                    recording::Stream stream = recording::Stream::kBase) {
  ScriptedRawInput raw_input;
  LayoutHidParser parser;
  std::string text = recording::HeaderLine({"2026-12-17T07:00:00.000Z",
                                            "native test", "", stream}) +
                     "\n";
  // The recorder's clock reads this value, which the loops below advance before each packet.
  std::int64_t now = 0;
  record::Recorder recorder(
      {raw_input, parser, DefaultProductStringApi(), DefaultXInputApi()},
      [&parser](const std::vector<BYTE>& preparsed) {
        return ReadLayout(parser, preparsed);
      },
      [&text](const std::string& line) { text += line + "\n"; },
      [&now] { return now; }, stream);
  std::string error;
  // Starts with no window; the result and the error are not checked here.
  recorder.Start(nullptr, &error);

  std::vector<PadMotion> motions;
  std::vector<HANDLE> handles;
  std::uintptr_t next_handle = 0x100;
  for (std::size_t i = 0; i < pads.size(); ++i) {
    // Each pad gets its own motion, with second argument 7 + i, so two pads of one layout do not
    // send the same reports.
    motions.emplace_back(pads[i].layout, 7 + i);
    handles.push_back(FakeHandle<void>(next_handle++));
    // The parser learns the layouts in pad order, the same order that made.layouts keeps below.
    raw_input.devices[handles[i]].preparsed = parser.Add(pads[i].layout);
    raw_input.devices[handles[i]].info = pads[i].info;
  }
  std::vector<BYTE> report;
  for (int round = 0; round < packets; ++round) {
    // The recorder is told of the removal first. The device's entry then moves to a fresh handle,
    // so the pad's packets in this round come from a device the recorder has not seen.
    if (round == unplug_at) {
      recorder.OnDeviceChange(GIDC_REMOVAL, handles[0]);
      ScriptedRawInput::Device device = raw_input.devices[handles[0]];
      raw_input.devices.erase(handles[0]);
      handles[0] = FakeHandle<void>(next_handle++);
      raw_input.devices[handles[0]] = device;
    }
    for (std::size_t i = 0; i < pads.size(); ++i) {
      // The time rises by 4000 per packet. For example, with two pads, round 0 is at 4000 and
      // 8000, and round 1 is at 12000 and 16000.
      now += 4000;
      // One report of the layout's full length, ID byte included, is delivered as a packet of one
      // report.
      report.resize(pads[i].layout.length);
      motions[i].Next(report.data());
      recorder.OnRawInput(raw_input.Deliver(handles[i], report.data(),
                                            pads[i].layout.length, 1));
    }
  }
  // Only the first pad is removed at the end, so every recording ends with a removal.
  recorder.OnDeviceChange(GIDC_REMOVAL, handles[0]);
  recorder.Stop();
  PadRecording made{std::move(name), std::move(text), stream, {}};
  for (const Pad& pad : pads) made.layouts.push_back(pad.layout);
  return made;
}

}  // namespace

std::vector<PadRecording> MakePadRecordings() {
  // The fields follow RID_DEVICE_INFO_HID: vendor, product, version, usage page and usage.
  const Pad ds4{stream::Ds4UsbLayout(), {0x054C, 0x09CC, 0x0100, 1, 5}};
  const Pad xbox{stream::XboxOneSBluetoothLayout(),
                 {0x045E, 0x02FD, 0x0903, 1, 5}};
  // Only the last recording uses the extended stream. It runs 1000 rounds with a replug at round
  // 400.
  return {Record("ds4", {ds4}, 200, 0),
          Record("ds4_and_xbox", {ds4, xbox}, 120, 0),
          Record("xbox_replugged", {xbox}, 150, 60),
          Record("xbox_replugged_and_ds4_extended", {xbox, ds4}, 1000, 400,
                 recording::Stream::kExtended)};
}

replay::RecordingResult ReplayPadRecording(const PadRecording& made,
                                           const replay::ReplayOptions& options,
                                           std::FILE* out, std::FILE* err) {
  LayoutHidParser parser;
  // Learning the layouts in recorded order gives each one the same index it had while recording.
  for (const ReportLayout& layout : made.layouts) parser.Add(layout);
  return replay::ReplayRecording(
      made.name, made.text, options,
      {parser,
       [&parser](const recording::Bytes& preparsed,
                 recording::ParserReading* reading, std::string*) {
         *reading = ReadLayout(parser, preparsed);
         // The reading never fails here, whatever the parser returned.
         return true;
       }},
      out, err);
}

std::string RecordXboxCollection(const std::string& corpus_dir,
                                 const std::vector<XboxState>& states,
                                 std::size_t lost_from) {
  ScriptedRawInput raw_input;
  ScriptedHidParser parser;
  ScriptedXInput xinput;
  std::string text =
      recording::HeaderLine({"2026-12-17T23:00:00.000Z", "native test", "",
                             recording::Stream::kExtended}) +
      "\n";
  std::int64_t now = 0;
  // The reading callback gives an empty reading for any preparsed data.
  record::Recorder recorder(
      {raw_input, parser, NoProductStringApi(), xinput},
      [](const std::vector<BYTE>&) { return recording::ParserReading(); },
      [&text](const std::string& line) { text += line + "\n"; },
      [&now] { return now; }, recording::Stream::kExtended);
  std::string error;
  recorder.Start(nullptr, &error);
  const HANDLE pad = FakeHandle<void>(0x360);
  raw_input.devices[pad].preparsed = parser.Add(XInputCollection(corpus_dir));
  raw_input.devices[pad].info = kXbox360Info;
  raw_input.devices[pad].interface_path = kXInputPath;
  for (std::size_t i = 0; i < states.size(); ++i) {
    // States are 8000 apart on the clock.
    now += 8000;
    // XInput slot 0 mirrors states before lost_from and is empty from then on. For example, with 5
    // states and lost_from 3, states 0 to 2 show in the slot and states 3 and 4 do not.
    if (i < lost_from) {
      xinput.slots[0] = XInputOf(states[i]);
    } else {
      xinput.slots[0].reset();
    }
    const std::vector<BYTE> report = XboxReport(states[i]);
    recorder.OnRawInput(raw_input.Deliver(
        pad, report.data(), static_cast<DWORD>(report.size()), 1));
  }
  recorder.OnDeviceChange(GIDC_REMOVAL, pad);
  recorder.Stop();
  return text;
}

std::string TakeContents(std::FILE* file) {
  std::string text;
  // The replay leaves the position at the end, so the file is rewound and read in 4096-byte chunks
  // until fread returns 0.
  std::rewind(file);
  char buffer[4096];
  std::size_t got;
  while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0) {
    text.append(buffer, got);
  }
  // The file is closed here, so the caller must not use it afterwards.
  std::fclose(file);
  return text;
}

}  // namespace ostrel::test
