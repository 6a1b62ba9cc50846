// Recordings made by the recorder itself, natively: the benchmarks' pads
// (bench/pad_motion.h) played through an unchanged handler under the
// recorder, with raw input serving their packets and a parser that knows
// their layouts. The round-trip test reads them back, and the recording
// fuzzer takes them for seeds; the replay tests play them back.
#ifndef TESTS_RECORDING_PAD_RECORDINGS_H_
#define TESTS_RECORDING_PAD_RECORDINGS_H_

#include <cstddef>
#include <cstdio>
#include <string>
#include <vector>

#include "bench/stream_seams.h"
#include "tests/support/xbox_collection.h"
#include "tools/recording/recording_format.h"
#include "tools/replay/recording_replay.h"

namespace ostrel::test {

struct PadRecording {
  std::string name;
  std::string text;  // whole lines, each ended by "\n"
  recording::Stream stream = recording::Stream::kBase;
  // The pads in the order the recording's parser came to know them: a
  // parser that learns them in the same order reads its preparsed data.
  std::vector<stream::ReportLayout> layouts;
};

// A few recordings: one pad, two pads at once, a pad removed mid-play and
// plugged in again, each of today's stream; and two pads, one of them
// removed and plugged in again, of the extended stream.
std::vector<PadRecording> MakePadRecordings();

// Plays `made` through ReplayRecording, with a parser that knows its pads.
replay::RecordingResult ReplayPadRecording(const PadRecording& made,
                                           const replay::ReplayOptions& options,
                                           std::FILE* out, std::FILE* err);

// An Xbox pad's XInput collection (tests/support/xbox_collection.h)
// recorded in the extended stream, a report per state, with XInput's slot 0
// showing the pad in the same state until `lost_from`, after which the slot
// is empty; the pad is removed at the end.
std::string RecordXboxCollection(const std::string& corpus_dir,
                                 const std::vector<XboxState>& states,
                                 std::size_t lost_from);

// What a replay wrote to `file`, a temporary file, which is then closed.
std::string TakeContents(std::FILE* file);

}  // namespace ostrel::test

#endif  // TESTS_RECORDING_PAD_RECORDINGS_H_
