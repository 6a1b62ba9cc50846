// Loading the controller mappings at start-up: the built-in table, then each
// mapping file in order, and one line that tells what they brought.
#ifndef MANUAL_CONTROLS_MAPPING_FILES_H_
#define MANUAL_CONTROLS_MAPPING_FILES_H_

#include <cstddef>
#include <cstdio>
#include <string>
#include <vector>

#include "manual_controls/mapping_database.h"
#include "platform/mapping_file_api.h"

// At most this much of a file is read.
inline constexpr std::size_t kMaxMappingFileBytes = std::size_t{4} << 20;

struct LoadedMappings {
  MappingDatabase database;
  // One per file that was there.
  std::vector<MappingFileSummary> files;
};

LoadedMappings LoadMappings(MappingFileApi& files);

// The start-up line, without its end of line: for each file, lines read,
// used, skipped (malformed), of another driver and of another platform, the
// first bad line's number and why, and a bound it met.
std::string MappingSummaryLine(const LoadedMappings& loaded);

// Loads the mappings through `files` and writes the start-up line to `out`.
LoadedMappings LoadMappingsAndReport(MappingFileApi& files, std::FILE* out);

#endif  // MANUAL_CONTROLS_MAPPING_FILES_H_
