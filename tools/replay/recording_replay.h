// Plays a controller recording (see tools/recording/recording_format.h)
// through the GamepadHandler with the recorded preparsed data and this
// machine's HID parser, printing each event as it comes and, when asked,
// checking it against the event that the recording holds.
#ifndef TOOLS_REPLAY_RECORDING_REPLAY_H_
#define TOOLS_REPLAY_RECORDING_REPLAY_H_

#include <cstdio>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/hid_parser_api.h"
#include "tools/recording/recording_format.h"

namespace replay {

enum class RecordingResult {
  kOk,          // played (and, when checked, every event was equal)
  kDifference,  // the check found a difference
  kBadInput,    // not a recording, an unknown version or stream, a malformed
                // line, preparsed data this machine's parser reads
                // differently, or a check against another stream
  kFailure,     // the handler sent something that is not an event
};

struct ReplayOptions {
  // Compare every event with the recorded one.
  bool check = false;
  // The stream to play in; the recording's own when not given. A check
  // compares like with like: with a stream other than the recording's it is
  // refused before anything is played.
  std::optional<recording::Stream> stream;
};

// The HID parser the handler runs on, and what it reads from a
// preparsed-data blob (false, with the reason, for a blob it refuses):
// hid.dll and recording::ReadPreparsedData on Windows.
struct ReplayParser {
  HidParserApi& parser;
  std::function<bool(const recording::Bytes& preparsed_data,
                     recording::ParserReading* reading, std::string* error)>
      read;
};

// Plays `text`, the content of the recording `name` (used in messages).
// Events go to `out` one JSON line each; messages go to `err`, the reason
// for a result other than kOk last.
RecordingResult ReplayRecording(const std::string& name,
                                const std::string& text,
                                const ReplayOptions& options,
                                const ReplayParser& parser, std::FILE* out,
                                std::FILE* err);

}  // namespace replay

#endif  // TOOLS_REPLAY_RECORDING_REPLAY_H_
