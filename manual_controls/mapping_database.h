// Every mapping the host knows: the built-in table, then the mapping files'
// lines, a later line for the same vendor and product replacing an earlier
// one.
#ifndef MANUAL_CONTROLS_MAPPING_DATABASE_H_
#define MANUAL_CONTROLS_MAPPING_DATABASE_H_

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "manual_controls/layout_device.h"
#include "manual_controls/mapping_line.h"

// What one file brought.
struct MappingFileSummary {
  std::string label;
  std::size_t lines_read = 0;
  std::size_t used = 0;
  // Malformed lines.
  std::size_t skipped = 0;
  std::size_t other_driver = 0;
  std::size_t other_platform = 0;
  // 1-based; 0 when no line was bad.
  std::size_t first_bad_line = 0;
  std::string first_bad_reason;
  // The file went on beyond a bound and was read up to it.
  bool cut_at_bytes = false;
  bool cut_at_lines = false;
  bool unreadable = false;
};

struct FoundMapping {
  const ControllerMapping* mapping = nullptr;
  // From a mapping file rather than the built-in table.
  bool from_file = false;
};

class MappingDatabase {
 public:
  // At most this many lines of a file are read.
  static constexpr std::size_t kMaxLines = 20000;

  // With the built-in table.
  MappingDatabase();

  // Takes the lines of one file's text; `cut_at_bytes` says that the text
  // is the first part of a longer file (its last, cut line is not read).
  MappingFileSummary AddFile(std::string label, std::string_view text,
                             bool cut_at_bytes);

  // The mapping for a device: a file's line for its ids; else the first
  // built-in entry for its ids that fits it; else, for an XInput pad's
  // collection, the XInput entry. Null mapping when none.
  FoundMapping Find(const LayoutDevice& device) const;

  std::size_t builtin_count() const { return builtins_.size(); }

 private:
  struct Entry {
    MappingDevice device;
    ControllerMapping mapping;
  };
  std::vector<Entry> builtins_;
  ControllerMapping xinput_collection_;
  // By vendor << 16 | product.
  std::map<uint32_t, ControllerMapping> from_files_;
};

#endif  // MANUAL_CONTROLS_MAPPING_DATABASE_H_
