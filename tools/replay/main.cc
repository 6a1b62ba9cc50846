// ostrel_replay: what the host makes of a controller, without the
// controller. It feeds recorded or hand-written input reports of a HID report
// descriptor through the GamepadHandler and prints each event that the
// handler sends to the Dart side as one line of JSON.
//
//   ostrel_replay.exe DESCRIPTOR REPORTS
//   ostrel_replay.exe --describe DESCRIPTOR
//   ostrel_replay.exe --recording FILE [--check] [--stream base|extended]
//
// The handler runs unchanged with the real hid.dll; only raw input is
// scripted. A recording plays in the stream it was recorded in unless
// --stream names another (not with --check, which compares like with
// like). Exit status: 0 done, 1 the host or this machine failed (or,
// with --check, an event differs from the recorded one), 2 bad input.
#include <fcntl.h>
#include <io.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "manual_controls/gamepad_handler.h"
#include "platform/hid_parser_api.h"
#include "tools/recording/parser_reading.h"
#include "tools/recording/recording_format.h"
#include "tools/replay/describe.h"
#include "tools/replay/hid_collection.h"
#include "tools/replay/recording_replay.h"
#include "tools/replay/replay_script.h"
#include "tools/seams/packet_raw_input.h"
#include "tools/seams/printing_messenger.h"

namespace {

constexpr int kExitOk = 0;
constexpr int kExitFailure = 1;
constexpr int kExitBadInput = 2;

constexpr char kChannel[] = "com.kestrovan.ostrel/manual_controls";

// The raw input handle of the one device that the replay plays.
HANDLE Device() { return reinterpret_cast<HANDLE>(std::uintptr_t{0x0D0C}); }

constexpr char kUsage[] =
    "usage: ostrel_replay.exe DESCRIPTOR REPORTS\n"
    "       ostrel_replay.exe --describe DESCRIPTOR\n"
    "       ostrel_replay.exe --recording FILE [--check] "
    "[--stream base|extended]\n"
    "DESCRIPTOR: hex bytes of a HID report descriptor ('#' lines are "
    "comments).\n"
    "REPORTS: one raw-input packet per line, its reports in hex separated by "
    "'|', each starting with its report ID (0x00 without report IDs) and "
    "as long as the collection's input reports; or the lines remove, "
    "cancel, listen.\n"
    "FILE: a recording of ostrel_record.exe; --check compares every event "
    "with the recorded one; --stream plays it in that stream instead of the "
    "one it was recorded in.\n";

int Fail(int status, const std::string& message) {
  std::fprintf(stderr, "ostrel_replay: %s\n", message.c_str());
  return status;
}

bool ReadFile(const char* path, std::string* text, std::string* error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    *error = std::string("cannot open ") + path;
    return false;
  }
  std::ostringstream content;
  content << in.rdbuf();
  if (in.bad()) {
    *error = std::string("cannot read ") + path;
    return false;
  }
  *text = content.str();
  return true;
}

int LoadCollection(const char* path, replay::GamepadCollection* collection) {
  std::string text;
  std::string error;
  if (!ReadFile(path, &text, &error)) return Fail(kExitBadInput, error);
  std::vector<BYTE> descriptor;
  if (!replay::ParseDescriptorText(text, &descriptor, &error)) {
    return Fail(kExitBadInput, std::string(path) + ": " + error);
  }
  switch (replay::BuildGamepadCollection(descriptor, collection, &error)) {
    case replay::BuildResult::kOk:
      return kExitOk;
    case replay::BuildResult::kBadDescriptor:
      return Fail(kExitBadInput, std::string(path) + ": " + error);
    case replay::BuildResult::kNoParser:
      break;
  }
  return Fail(kExitFailure, error);
}

int Describe(const char* descriptor_path) {
  replay::GamepadCollection collection;
  int status = LoadCollection(descriptor_path, &collection);
  if (status != kExitOk) return status;
  seams::PacketRawInput raw_input;
  raw_input.devices[Device()].preparsed = collection.preparsed_data;
  GamepadHandler handler(raw_input, DefaultHidParserApi());
  const GamepadDevice* device = handler.LookupDevice(Device());
  if (device == nullptr) {
    return Fail(kExitFailure, "the handler could not discover the device");
  }
  std::string line;
  if (!replay::AppendDescription(collection, *device, &line)) {
    return Fail(kExitFailure, "the device has no JSON form");
  }
  line.push_back('\n');
  std::fwrite(line.data(), 1, line.size(), stdout);
  return kExitOk;
}

int Replay(const char* descriptor_path, const char* reports_path) {
  std::string script_text;
  std::string error;
  // Both files are read before any parsing, so that a missing one is named
  // before anything else is said about the other.
  if (!ReadFile(reports_path, &script_text, &error)) {
    return Fail(kExitBadInput, error);
  }
  replay::GamepadCollection collection;
  int status = LoadCollection(descriptor_path, &collection);
  if (status != kExitOk) return status;
  std::vector<replay::ScriptStep> steps;
  if (!replay::ParseReportScript(script_text, collection.input_report_length,
                                 &steps, &error)) {
    return Fail(kExitBadInput, std::string(reports_path) + ": " + error);
  }

  seams::PacketRawInput raw_input;
  raw_input.devices[Device()].preparsed = collection.preparsed_data;
  seams::PrintingMessenger messenger(kChannel, stdout);
  GamepadHandler handler(raw_input, DefaultHidParserApi());
  handler.Initialize(&messenger, nullptr);
  std::string answer;
  if (!messenger.CallMethod("listen", &answer)) {
    return Fail(kExitFailure, "opening the event stream got " + answer);
  }
  for (const replay::ScriptStep& step : steps) {
    const std::string where =
        std::string(reports_path) + ": line " + std::to_string(step.line);
    switch (step.kind) {
      case replay::ScriptStep::Kind::kPacket:
        if (!handler.HandleRawInput(
                raw_input.Deliver(Device(), step.reports))) {
          std::fprintf(stderr,
                       "ostrel_replay: %s: the handler dropped the packet\n",
                       where.c_str());
        }
        break;
      case replay::ScriptStep::Kind::kRemove:
        handler.OnDeviceRemoved(Device());
        break;
      case replay::ScriptStep::Kind::kCancel:
      case replay::ScriptStep::Kind::kListen: {
        const char* method = step.kind == replay::ScriptStep::Kind::kCancel
                                 ? "cancel"
                                 : "listen";
        if (!messenger.CallMethod(method, &answer)) {
          // The Dart side never cancels a stream it has not opened; say what
          // the channel made of it and go on.
          std::fprintf(stderr, "ostrel_replay: %s: %s got %s\n", where.c_str(),
                       method, answer.c_str());
        }
        break;
      }
    }
    if (!messenger.fault().empty()) {
      return Fail(kExitFailure,
                  where + ": the handler sent " + messenger.fault());
    }
  }
  return kExitOk;
}

int ReplayRecordingFile(const char* path,
                        const replay::ReplayOptions& options) {
  std::string text;
  std::string error;
  if (!ReadFile(path, &text, &error)) return Fail(kExitBadInput, error);
  switch (replay::ReplayRecording(
      path, text, options,
      {DefaultHidParserApi(), recording::ReadPreparsedData}, stdout, stderr)) {
    case replay::RecordingResult::kOk:
      return kExitOk;
    case replay::RecordingResult::kDifference:
    case replay::RecordingResult::kFailure:
      return kExitFailure;
    case replay::RecordingResult::kBadInput:
      break;
  }
  return kExitBadInput;
}

// The arguments of --recording, in any order: FILE, --check, --stream NAME.
// False, with the reason, for anything else.
bool ParseRecordingArguments(int argc, char** argv, const char** path,
                             replay::ReplayOptions* options,
                             std::string* error) {
  *path = nullptr;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--check" && !options->check) {
      options->check = true;
    } else if (arg == "--recording" && *path == nullptr && i + 1 < argc) {
      *path = argv[++i];
    } else if (arg == "--stream" && !options->stream.has_value() &&
               i + 1 < argc) {
      recording::Stream stream;
      if (!recording::StreamFromName(argv[++i], &stream)) {
        *error = std::string("--stream takes base or extended, not ") + argv[i];
        return false;
      }
      options->stream = stream;
    } else {
      *error = "unknown, repeated or incomplete argument " + arg;
      return false;
    }
  }
  if (*path == nullptr) *error = "--recording FILE missing";
  return *path != nullptr;
}

}  // namespace

int main(int argc, char** argv) {
  // Events are lines ending in "\n" alone, whatever the platform.
  _setmode(_fileno(stdout), _O_BINARY);
  int status;
  const std::string first = argc > 1 ? argv[1] : "";
  if (first == "--recording" || first == "--check" || first == "--stream") {
    const char* path = nullptr;
    replay::ReplayOptions options;
    std::string error;
    if (ParseRecordingArguments(argc, argv, &path, &options, &error)) {
      status = ReplayRecordingFile(path, options);
    } else {
      std::fprintf(stderr, "ostrel_replay: %s\n%s", error.c_str(), kUsage);
      status = kExitBadInput;
    }
  } else if (argc == 3 && first == "--describe") {
    status = Describe(argv[2]);
  } else if (argc == 3) {
    status = Replay(argv[1], argv[2]);
  } else {
    std::fputs(kUsage, stderr);
    status = kExitBadInput;
  }
  std::fflush(stdout);
  return status;
}
