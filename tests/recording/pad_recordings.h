// Recordings made by the recorder itself, natively: the benchmarks' pads
// (bench/pad_motion.h) played through an unchanged handler under the
// recorder, with raw input serving their packets and a parser that knows
// their layouts. The round-trip test reads them back, and the recording
// fuzzer takes them for seeds.
#ifndef TESTS_RECORDING_PAD_RECORDINGS_H_
#define TESTS_RECORDING_PAD_RECORDINGS_H_

#include <string>
#include <vector>

namespace ostrel::test {

struct PadRecording {
  std::string name;
  std::string text;  // whole lines, each ended by "\n"
};

// A few recordings: one pad, two pads at once, a pad removed mid-play and
// plugged in again.
std::vector<PadRecording> MakePadRecordings();

}  // namespace ostrel::test

#endif  // TESTS_RECORDING_PAD_RECORDINGS_H_
