// Writes the recording fuzzer's seeds: the recordings that the recorder
// makes of the benchmarks' pads (tests/native/recording/pad_recordings.h),
// one file each, made afresh at build time.
//
//   ostrel_recording_seeds OUT_DIR
//
// Exit status: 0 done, 1 a file could not be written.
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "tests/native/recording/pad_recordings.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: ostrel_recording_seeds OUT_DIR\n");
    return 1;
  }
  const std::filesystem::path folder = argv[1];
  std::filesystem::create_directories(folder);
  for (const ostrel::test::PadRecording& made :
       ostrel::test::MakePadRecordings()) {
    const std::filesystem::path path = folder / (made.name + ".jsonl");
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << made.text;
    if (!out) {
      std::fprintf(stderr, "ostrel_recording_seeds: cannot write %s\n",
                   path.string().c_str());
      return 1;
    }
  }
  return 0;
}
