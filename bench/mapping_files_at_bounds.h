// Mapping files for the mapping benchmarks: the corpus's published lines,
// files at the bounds (4 MiB, 20,000 lines) in several shapes, and files in
// memory handed out as reading them would.
#ifndef BENCH_MAPPING_FILES_AT_BOUNDS_H_
#define BENCH_MAPPING_FILES_AT_BOUNDS_H_

#include <cstddef>
#include <string>
#include <vector>

#include "manual_controls/layout_device.h"
#include "platform/mapping_file_api.h"

namespace ostrel::bench {

enum class BoundFile {
  // The published lines (about 290 bytes each) over and over, each round
  // for other products, up to 4 MiB: about 14,500 lines, all used.
  kPublished,
  // 20,000 lines of about 200 bytes (the published lines' first fields),
  // all used: both bounds at once.
  kShortLines,
  // As kShortLines, without a platform field: the search for it reads
  // each line to its start.
  kNoPlatform,
  // One DualShock 4 line as long as a line may be (the same fields over
  // and over): what the pad's discovery reads.
  kOneLongLine,
};

// The kinds and their names, for the instruction counter's arguments.
struct BoundFileName {
  BoundFile kind;
  const char* name;
};
extern const BoundFileName kBoundFileNames[4];

// The corpus's published Windows lines, as the corpus holds them.
std::string PublishedMappingLines();

std::string MappingFileAtTheBounds(BoundFile kind);

// Files in memory: each Read copies the file, as reading it would.
class InMemoryMappingFiles final : public MappingFileApi {
 public:
  void Add(std::string label, std::string text);

  std::vector<MappingFileLocation> Locations() override;
  ReadResult Read(const std::u16string& path, std::size_t max_bytes,
                  std::string* contents, bool* more) override;

 private:
  std::vector<MappingFileLocation> locations_;
  std::vector<std::string> texts_;
};

// A DualShock 4 (054C:05C4) as a mapping sees it.
LayoutDevice DualShock4();

}  // namespace ostrel::bench

#endif  // BENCH_MAPPING_FILES_AT_BOUNDS_H_
