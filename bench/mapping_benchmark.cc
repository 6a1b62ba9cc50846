// What the controller mappings cost at start-up and at discovery: loading a
// mapping file (the corpus's published lines, and a file at both bounds)
// and building one pad's layout.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "manual_controls/mapping_database.h"
#include "manual_controls/mapping_files.h"
#include "manual_controls/standard_layout.h"

namespace {

std::string CorpusLines() {
  std::ifstream in(std::string(OSTREL_CORPUS_DIR) +
                   "/mappings/sdl_windows_lines.txt");
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The corpus's mapping lines over and over, each for another product, until
// the file is at its bounds: 4 MiB or 20,000 lines.
std::string FileAtTheBounds() {
  std::string lines;
  std::istringstream corpus(CorpusLines());
  for (std::string line; std::getline(corpus, line);) {
    if (!line.empty() && line[0] != '#') lines += line + "\n";
  }
  std::string text;
  for (unsigned product = 0; text.size() < kMaxMappingFileBytes; ++product) {
    char guid[40];
    std::snprintf(guid, sizeof guid, "03000000%02x%02x0000%02x%02x0000000000",
                  product & 0xFF, (product >> 8) & 0xFF, product & 0xFF,
                  (product >> 8) & 0xFF);
    std::istringstream each(lines);
    for (std::string line; std::getline(each, line);) {
      text += std::string(guid).substr(0, 24) + "00000000" +
              line.substr(line.find(',')) + "\n";
    }
  }
  return text.substr(0, kMaxMappingFileBytes);
}

void BM_LoadPublishedLines(benchmark::State& state) {
  const std::string text = CorpusLines();
  for (auto _ : state) {
    MappingDatabase database;
    benchmark::DoNotOptimize(database.AddFile("corpus", text, false));
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                          static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_LoadPublishedLines);

void BM_LoadFileAtTheBounds(benchmark::State& state) {
  const std::string text = FileAtTheBounds();
  std::size_t lines = 0;
  for (auto _ : state) {
    MappingDatabase database;
    const MappingFileSummary summary = database.AddFile("big", text, true);
    lines = summary.lines_read;
    benchmark::DoNotOptimize(summary);
  }
  state.counters["lines"] = static_cast<double>(lines);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                          static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_LoadFileAtTheBounds)->Unit(benchmark::kMillisecond);

void BM_DualShock4Layout(benchmark::State& state) {
  const MappingDatabase database;
  LayoutDevice device;
  device.vendor = 0x054C;
  device.product = 0x05C4;
  const Centring mid = Centring::kMidpoint;
  const Centring first = Centring::kFirstSampleDecides;
  device.axes = {{1, 0x35, 18, first}, {1, 0x32, 17, first},
                 {1, 0x31, 1, mid},    {1, 0x30, 0, mid},
                 {1, 0x34, 12, mid},   {1, 0x33, 11, mid}};
  for (USAGE usage = 1; usage <= 14; ++usage) {
    device.buttons.push_back({9, usage, usage, -1});
  }
  device.has_hat = true;
  for (auto _ : state) {
    benchmark::DoNotOptimize(StandardLayout(database, device));
  }
}
BENCHMARK(BM_DualShock4Layout);

}  // namespace

BENCHMARK_MAIN();
