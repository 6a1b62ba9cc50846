#include "manual_controls/mapping_files.h"

#include <utility>

LoadedMappings LoadMappings(MappingFileApi& files) {
  LoadedMappings loaded;
  for (MappingFileLocation& location : files.Locations()) {
    std::string text;
    bool more = false;
    switch (files.Read(location.path, kMaxMappingFileBytes, &text, &more)) {
      case MappingFileApi::ReadResult::kMissing:
        break;
      case MappingFileApi::ReadResult::kFailed: {
        MappingFileSummary summary;
        summary.label = std::move(location.label);
        summary.unreadable = true;
        loaded.files.push_back(std::move(summary));
        break;
      }
      case MappingFileApi::ReadResult::kRead:
        loaded.files.push_back(
            loaded.database.AddFile(std::move(location.label), text, more));
        break;
    }
  }
  return loaded;
}

std::string MappingSummaryLine(const LoadedMappings& loaded) {
  std::string line = "Controller mappings: " +
                     std::to_string(loaded.database.builtin_count()) +
                     " built in";
  if (loaded.files.empty()) return line + ", no mapping file";
  for (const MappingFileSummary& file : loaded.files) {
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

LoadedMappings LoadMappingsAndReport(MappingFileApi& files, std::FILE* out) {
  LoadedMappings loaded = LoadMappings(files);
  const std::string line = MappingSummaryLine(loaded) + "\n";
  std::fputs(line.c_str(), out);
  std::fflush(out);
  return loaded;
}
