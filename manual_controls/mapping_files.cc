/*
 * Loads the mapping files at start-up and reports what they brought. LoadMappings adds each
 * located file to the database on the calling thread; StartUpMappings then runs Summarize on a
 * thread of its own, which writes the line MappingSummaryLine builds to `out`. WaitForSummary
 * joins that thread, and a second call does nothing.
 */
#include "manual_controls/mapping_files.h"

#include <utility>

void LoadMappings(MappingFileApi& files, MappingDatabase& database) {
  for (MappingFileLocation& location : files.Locations()) {
    std::string text;
    bool more = false;
    // A missing file adds no summary at all, while a failed read still gets one; `more` becomes
    // cut_at_bytes, so a cut file's partial last line is dropped.
    switch (files.Read(location.path, kMaxMappingFileBytes, &text, &more)) {
      case MappingFileApi::ReadResult::kMissing:
        break;
      case MappingFileApi::ReadResult::kFailed:
        database.AddUnreadableFile(std::move(location.label));
        break;
      case MappingFileApi::ReadResult::kRead:
        database.AddFile(std::move(location.label), std::move(text), more);
        break;
    }
  }
}

std::string MappingSummaryLine(const MappingDatabase& database) {
  std::string line =
      "Controller mappings: " + std::to_string(database.builtin_count()) +
      " built in";
  // summaries() is filled only by Summarize, so this reads complete only after it has finished, as
  // the start-up thread ensures.
  if (database.summaries().empty()) return line + ", no mapping file";
  for (const MappingFileSummary& file : database.summaries()) {
    line += "; " + file.label + ": ";
    if (file.unreadable) {
      line += "could not be read";
      continue;
    }
    line += std::to_string(file.lines_read) + " lines read, " +
            std::to_string(file.used) + " used, " +
            std::to_string(file.skipped) + " skipped, " +
            std::to_string(file.other_driver) + " other driver, " +
            std::to_string(file.other_platform) + " other platform";
    if (file.first_bad_line != 0) {
      line += ", first bad line " + std::to_string(file.first_bad_line) + " (" +
              file.first_bad_reason + ")";
    }
    if (file.cut_at_bytes) line += ", read up to its first 4 MiB";
    if (file.cut_at_lines) {
      line += ", read up to its first " +
              std::to_string(MappingDatabase::kMaxLines) + " lines";
    }
  }
  return line;
}

StartUpMappings::StartUpMappings(MappingFileApi& files, std::FILE* out) {
  LoadMappings(files, database_);
  // The database is complete before the thread starts, and from then on
  // only Summarize writes to it.
  summary_ = std::thread([this, out] {
    database_.Summarize();
    const std::string line = MappingSummaryLine(database_) + "\n";
    std::fputs(line.c_str(), out);
    std::fflush(out);
  });
}

// Joining here keeps the thread from outliving database_ or writing to `out` after destruction, so
// `out` must stay open until then.
StartUpMappings::~StartUpMappings() { WaitForSummary(); }

void StartUpMappings::WaitForSummary() {
  if (summary_.joinable()) summary_.join();
}
