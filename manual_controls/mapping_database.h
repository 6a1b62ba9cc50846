// Every mapping the host knows: the built-in table, then the mapping files'
// lines, a later line for the same vendor and product replacing an earlier
// one.
//
// Reading a file in full costs thousands of instructions a line, tens of
// milliseconds for a file at the bounds, too much for the window thread at
// start-up. So adding a file only sorts its lines by device (the GUID and
// the platform of each: a few hundred instructions a line); a device's own
// lines are read in full when it is looked up, and Summarize reads them all,
// on a thread of its own, for what each file brought.
#ifndef MANUAL_CONTROLS_MAPPING_DATABASE_H_
#define MANUAL_CONTROLS_MAPPING_DATABASE_H_

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <optional>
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
  // Empty when no mapping knows the device.
  std::optional<ControllerMapping> mapping;
  // From a mapping file rather than the built-in table.
  bool from_file = false;
};

class MappingDatabase {
 public:
  // At most this many lines of a file are read.
  static constexpr std::size_t kMaxLines = 20000;

  // With the built-in table.
  MappingDatabase();

  // Summarize may be reading it on another thread.
  MappingDatabase(const MappingDatabase&) = delete;
  MappingDatabase& operator=(const MappingDatabase&) = delete;

  // Keeps one file's text and notes, of its first kMaxLines lines, those
  // for this platform and the device each names; `cut_at_bytes` says that
  // the text is the first part of a longer file (its last, cut line is not
  // read). Files are added before Summarize starts.
  void AddFile(std::string label, std::string text, bool cut_at_bytes);
  // A file that is there but could not be read.
  void AddUnreadableFile(std::string label);

  // Reads every noted line in full: what each file brought, and which of
  // its lines read well, so that a lookup from then on reads only the line
  // that wins. Runs once, on any thread; Find may be called meanwhile.
  void Summarize();
  // Whether Summarize has finished (and summaries() is complete).
  bool summarized() const {
    return summarized_.load(std::memory_order_acquire);
  }
  // One per file added, in order; complete once summarized.
  const std::vector<MappingFileSummary>& summaries() const {
    return summaries_;
  }

  // The mapping for a device: the last of the files' lines for its ids
  // that reads well; else the first built-in entry for its ids that fits
  // it; else, for an XInput pad's collection, the XInput entry.
  FoundMapping Find(const LayoutDevice& device) const;

  std::size_t builtin_count() const { return builtins_.size(); }

  // How many file lines have been read in full, by Find and by Summarize.
  std::size_t lines_parsed() const {
    return lines_parsed_.load(std::memory_order_relaxed);
  }

 private:
  struct Entry {
    MappingDevice device;
    ControllerMapping mapping;
  };
  // A line for this platform whose GUID names a device.
  struct NotedLine {
    // vendor << 16 | product.
    uint32_t device = 0;
    uint32_t file = 0;
    uint32_t offset = 0;
    uint32_t length = 0;
    // 1-based, in its file.
    uint32_t number = 0;
  };

  // Reads a noted line's mapping; false with `reason` set when it is bad.
  bool ParseNotedLine(const NotedLine& line, ControllerMapping* mapping,
                      std::string* reason) const;

  std::vector<Entry> builtins_;
  ControllerMapping xinput_collection_;

  // Fixed once the files are added: Summarize's thread reads them.
  std::vector<std::string> texts_;
  std::vector<NotedLine> lines_;
  // Each file's counts of the lines that were not noted.
  std::vector<MappingFileSummary> noted_summaries_;

  // Written by Summarize alone, and read by others once summarized_ says
  // it has finished.
  std::vector<MappingFileSummary> summaries_;
  // Per noted line: it reads well.
  std::vector<uint8_t> line_reads_;
  std::atomic<bool> summarized_{false};

  mutable std::atomic<std::size_t> lines_parsed_{0};
};

#endif  // MANUAL_CONTROLS_MAPPING_DATABASE_H_
