// What the controller mappings cost at start-up and at discovery. On the
// window thread: loading the files (the built-in table, reading, sorting
// the lines by device) and a pad's layout. On the summary's own thread:
// reading every line in full. For the corpus's published lines and for
// files at the bounds.
#include <benchmark/benchmark.h>

#include <string>

#include "bench/mapping_files_at_bounds.h"
#include "manual_controls/mapping_database.h"
#include "manual_controls/mapping_files.h"
#include "manual_controls/standard_layout.h"

namespace {

using ostrel::bench::BoundFile;
using ostrel::bench::InMemoryMappingFiles;

InMemoryMappingFiles Files(std::string text) {
  InMemoryMappingFiles files;
  files.Add("file", std::move(text));
  return files;
}

// The window thread's share of start-up: what StartUpMappings does before
// its thread starts.
void BM_LoadOnTheWindowThread(benchmark::State& state, std::string text) {
  InMemoryMappingFiles files = Files(std::move(text));
  for (auto _ : state) {
    MappingDatabase database;
    LoadMappings(files, database);
    benchmark::DoNotOptimize(database.summaries());
  }
}

// The summary's thread: every line read in full.
void BM_Summarize(benchmark::State& state, std::string text) {
  InMemoryMappingFiles files = Files(std::move(text));
  for (auto _ : state) {
    state.PauseTiming();
    MappingDatabase database;
    LoadMappings(files, database);
    state.ResumeTiming();
    database.Summarize();
    benchmark::DoNotOptimize(database.summaries());
  }
}

// A DualShock 4's layout at discovery, its line in the file, before and
// after the summary.
void BM_DualShock4LayoutFromFile(benchmark::State& state, std::string text,
                                 bool summarized) {
  InMemoryMappingFiles files = Files(std::move(text));
  MappingDatabase database;
  LoadMappings(files, database);
  if (summarized) database.Summarize();
  const LayoutDevice device = ostrel::bench::DualShock4();
  for (auto _ : state) {
    benchmark::DoNotOptimize(StandardLayout(database, device));
  }
}

std::string Published() { return ostrel::bench::PublishedMappingLines(); }
std::string AtTheBounds(BoundFile kind) {
  return ostrel::bench::MappingFileAtTheBounds(kind);
}

BENCHMARK_CAPTURE(BM_LoadOnTheWindowThread, published, Published());
BENCHMARK_CAPTURE(BM_LoadOnTheWindowThread, bounds_published,
                  AtTheBounds(BoundFile::kPublished))
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_LoadOnTheWindowThread, bounds_short_lines,
                  AtTheBounds(BoundFile::kShortLines))
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Summarize, published, Published());
BENCHMARK_CAPTURE(BM_Summarize, bounds_published,
                  AtTheBounds(BoundFile::kPublished))
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Summarize, bounds_short_lines,
                  AtTheBounds(BoundFile::kShortLines))
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_DualShock4LayoutFromFile, bounds_published_lazy,
                  AtTheBounds(BoundFile::kPublished), false);
BENCHMARK_CAPTURE(BM_DualShock4LayoutFromFile, bounds_published_summarized,
                  AtTheBounds(BoundFile::kPublished), true);

void BM_DualShock4Layout(benchmark::State& state) {
  const MappingDatabase database;
  const LayoutDevice device = ostrel::bench::DualShock4();
  for (auto _ : state) {
    benchmark::DoNotOptimize(StandardLayout(database, device));
  }
}
BENCHMARK(BM_DualShock4Layout);

}  // namespace

BENCHMARK_MAIN();
