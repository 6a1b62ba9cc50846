// Loads one mapping file at the bounds and has callgrind count one phase of
// it (the macros do nothing outside valgrind): what the window thread does
// at start-up, the summary's thread, or a DualShock 4's layout at
// discovery before the summary. callgrind_mapping_load.sh turns the counts
// into a table and checks the window thread's against its budget; without
// valgrind the program checks that the file was read as it should be.
//
//   ostrel_mapping_instructions FILE PHASE
//
// FILE is published, short-lines, no-platform or one-long-line (see
// bench/mapping_files_at_bounds.h); PHASE is start-up, summary or layout.
//
// Exit status: 0 done, 1 the file was not read as it should be, 2 usage.
#include <valgrind/callgrind.h>

#include <cstdio>
#include <memory>
#include <string>

#include "bench/mapping_files_at_bounds.h"
#include "manual_controls/mapping_files.h"
#include "manual_controls/standard_layout.h"

namespace {

using ostrel::bench::BoundFile;

bool FileFromName(const std::string& name, BoundFile* kind) {
  for (const auto& known : ostrel::bench::kBoundFileNames) {
    if (name == known.name) {
      *kind = known.kind;
      return true;
    }
  }
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  BoundFile kind{};
  const std::string phase = argc == 3 ? argv[2] : "";
  if (argc != 3 || !FileFromName(argv[1], &kind) ||
      (phase != "start-up" && phase != "summary" && phase != "layout")) {
    std::fprintf(stderr, "usage: ostrel_mapping_instructions FILE PHASE\n");
    return 2;
  }
  ostrel::bench::InMemoryMappingFiles files;
  files.Add("file", ostrel::bench::MappingFileAtTheBounds(kind));
  std::FILE* out = std::tmpfile();
  if (out == nullptr) return 1;

  std::unique_ptr<StartUpMappings> mappings;
  std::unique_ptr<MappingDatabase> database;
  bool has_layout = true;
  if (phase == "start-up") {
    // Only this thread is counted: the summary's thread starts with
    // callgrind's collection off.
    CALLGRIND_TOGGLE_COLLECT;
    mappings = std::make_unique<StartUpMappings>(files, out);
    CALLGRIND_TOGGLE_COLLECT;
    mappings->WaitForSummary();
  } else {
    database = std::make_unique<MappingDatabase>();
    LoadMappings(files, *database);
    if (phase == "summary") {
      CALLGRIND_TOGGLE_COLLECT;
      database->Summarize();
      CALLGRIND_TOGGLE_COLLECT;
    } else {
      const LayoutDevice device = ostrel::bench::DualShock4();
      CALLGRIND_TOGGLE_COLLECT;
      has_layout = StandardLayout(*database, device).has_value();
      CALLGRIND_TOGGLE_COLLECT;
      database->Summarize();
    }
  }
  std::fclose(out);
  const MappingDatabase& loaded = mappings ? mappings->database() : *database;
  const MappingFileSummary& file = loaded.summaries().at(0);
  std::printf("%zu lines read, %zu used, %zu skipped\n", file.lines_read,
              file.used, file.skipped);
  // Every line of every file is a mapping that reads.
  return has_layout && file.used == file.lines_read && file.skipped == 0 ? 0
                                                                         : 1;
}
