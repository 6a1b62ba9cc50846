// Plays a controller recording (see tools/recording/recording_format.h)
// through the GamepadHandler with the recorded preparsed data and this
// machine's HID parser, printing each event as it comes and, when asked,
// checking it against the event that the recording holds.
#ifndef TOOLS_REPLAY_RECORDING_REPLAY_H_
#define TOOLS_REPLAY_RECORDING_REPLAY_H_

#include <cstdio>
#include <string>

namespace replay {

enum class RecordingResult {
  kOk,          // played (and, when checked, every event was equal)
  kDifference,  // the check found a difference
  kBadInput,    // not a recording, an unknown version, a malformed line, or
                // preparsed data this machine's parser reads differently
  kFailure,     // the handler sent something that is not an event
};

// Plays `text`, the content of the recording `name` (used in messages).
// Events go to `out` one JSON line each; messages go to `err`, the reason
// for a result other than kOk last.
RecordingResult ReplayRecording(const std::string& name,
                                const std::string& text, bool check,
                                std::FILE* out, std::FILE* err);

}  // namespace replay

#endif  // TOOLS_REPLAY_RECORDING_REPLAY_H_
