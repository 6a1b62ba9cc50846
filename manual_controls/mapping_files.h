// Loading the controller mappings at start-up: the built-in table, then each
// mapping file in order, and one line that tells what they brought.
#ifndef MANUAL_CONTROLS_MAPPING_FILES_H_
#define MANUAL_CONTROLS_MAPPING_FILES_H_

#include <cstddef>
#include <cstdio>
#include <string>
#include <thread>

#include "manual_controls/mapping_database.h"
#include "platform/mapping_file_api.h"

// At most this much of a file is read.
inline constexpr std::size_t kMaxMappingFileBytes = std::size_t{4} << 20;

// Reads the mapping files in order, each up to its bounds, into `database`,
// which sorts their lines by device without reading them in full.
void LoadMappings(MappingFileApi& files, MappingDatabase& database);

// The start-up line, without its end of line, once the database is
// summarized: for each file, lines read, used, skipped (malformed), of
// another driver and of another platform, the first bad line's number and
// why, and a bound it met.
std::string MappingSummaryLine(const MappingDatabase& database);

// The mappings of a running host. Made on the window thread, which reads
// and sorts the files (a few milliseconds at most); a thread of its own then
// reads their lines in full and writes the start-up line. Devices find
// their layouts from the start, whether or not it has finished.
class StartUpMappings {
 public:
  // The files through `files`; the start-up line to `out`.
  StartUpMappings(MappingFileApi& files, std::FILE* out);
  // Waits for the start-up line.
  ~StartUpMappings();

  StartUpMappings(const StartUpMappings&) = delete;
  StartUpMappings& operator=(const StartUpMappings&) = delete;

  const MappingDatabase& database() const { return database_; }

  // Waits until the start-up line is written.
  void WaitForSummary();

 private:
  MappingDatabase database_;
  std::thread summary_;
};

#endif  // MANUAL_CONTROLS_MAPPING_FILES_H_
