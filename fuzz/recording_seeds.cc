// Writes the recording fuzzer's seeds: the recordings that the recorder
// makes of the benchmarks' pads and of an Xbox pad's XInput collection, with
// what XInput said (tests/recording/pad_recordings.h), made afresh at build
// time and cut into pieces: the header line and a few
// lines after it each. The reader takes a line at a time, and short inputs
// run fast.
//
//   ostrel_recording_seeds OUT_DIR
//
// Exit status: 0 done, 1 a file could not be written.
#include <cstddef>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/recording/pad_recordings.h"

namespace {

constexpr std::size_t kLinesPerSeed = 12;

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: ostrel_recording_seeds OUT_DIR\n");
    return 1;
  }
  const std::filesystem::path folder = argv[1];
  // Seeds of an earlier build go: only what this recorder makes counts.
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder);
  std::vector<ostrel::test::PadRecording> recordings =
      ostrel::test::MakePadRecordings();
  // Triggers alike, then apart, from the slot; then the slot is lost.
  recordings.push_back({"xbox_xinput_collection",
                        ostrel::test::RecordXboxCollection(
                            OSTREL_CORPUS_DIR,
                            {{}, {}, {}, {90, 90}, {255, 0, {1}}, {0, 40}}, 5),
                        recording::Stream::kExtended,
                        {}});
  for (const ostrel::test::PadRecording& made : recordings) {
    const std::size_t header_end = made.text.find('\n') + 1;
    std::size_t start = header_end;
    for (int piece = 0; start < made.text.size(); ++piece) {
      std::size_t end = start;
      for (std::size_t i = 0; i < kLinesPerSeed && end < made.text.size();
           ++i) {
        end = made.text.find('\n', end) + 1;
      }
      const std::filesystem::path path =
          folder / (made.name + "-" + std::to_string(piece) + ".jsonl");
      std::ofstream out(path, std::ios::binary | std::ios::trunc);
      out << made.text.substr(0, header_end)
          << made.text.substr(start, end - start);
      if (!out) {
        std::fprintf(stderr, "ostrel_recording_seeds: cannot write %s\n",
                     path.string().c_str());
        return 1;
      }
      start = end;
    }
  }
  return 0;
}
