#include "manual_controls/mapping_database.h"

#include <cstdint>
#include <utility>

#include "manual_controls/builtin_mappings.h"

namespace {

uint32_t Key(uint16_t vendor, uint16_t product) {
  return uint32_t{vendor} << 16 | product;
}

ControllerMapping ParseBuiltin(const BuiltinMapping& builtin) {
  ControllerMapping mapping;
  mapping.name = builtin.name;
  std::string reason;
  // The table's own tests check that every entry reads.
  ParseMappingElements(builtin.mapping, &mapping, &reason);
  return mapping;
}

// Windows names the game-pad collection of an XInput pad with "&IG_" in its
// interface path, whichever company made the pad.
bool IsXInputCollection(const std::u16string& path) {
  for (std::size_t i = 0; i + 4 <= path.size(); ++i) {
    if (path[i] == u'&' && (path[i + 1] == u'I' || path[i + 1] == u'i') &&
        (path[i + 2] == u'G' || path[i + 2] == u'g') && path[i + 3] == u'_') {
      return true;
    }
  }
  return false;
}

// The lines of `text`, at most `max_lines` of them; false when there were
// more.
template <typename Line>
bool ForEachLine(std::string_view text, std::size_t max_lines, Line line) {
  std::size_t count = 0;
  while (!text.empty()) {
    if (count == max_lines) return false;
    const std::size_t end = text.find('\n');
    line(text.substr(0, end));
    ++count;
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return true;
}

}  // namespace

MappingDatabase::MappingDatabase()
    : xinput_collection_(ParseBuiltin(kXInputCollectionMapping)) {
  builtins_.reserve(kBuiltinMappingCount);
  for (std::size_t i = 0; i < kBuiltinMappingCount; ++i) {
    const BuiltinMapping& builtin = kBuiltinMappings[i];
    builtins_.push_back(
        {{builtin.vendor, builtin.product}, ParseBuiltin(builtin)});
  }
}

void MappingDatabase::AddFile(std::string label, std::string text,
                              bool cut_at_bytes) {
  // Lines are noted by 32-bit offsets; files are read up to 4 MiB.
  if (text.size() > UINT32_MAX) {
    text.resize(UINT32_MAX);
    cut_at_bytes = true;
  }
  MappingFileSummary summary;
  summary.label = std::move(label);
  std::string_view lines = text;
  if (cut_at_bytes) {
    // The bytes after the last line end belong to a line that goes on.
    const std::size_t last_end = lines.rfind('\n');
    lines = last_end == std::string_view::npos ? std::string_view()
                                               : lines.substr(0, last_end + 1);
    summary.cut_at_bytes = true;
  }
  const auto file = static_cast<uint32_t>(texts_.size());
  summary.cut_at_lines =
      !ForEachLine(lines, kMaxLines, [&](std::string_view line) {
        ++summary.lines_read;
        const MappingLineHeader header = ReadMappingLineHeader(line);
        switch (header.outcome) {
          case LineOutcome::kMapping:
            lines_.push_back({Key(header.device.vendor, header.device.product),
                              file,
                              static_cast<uint32_t>(line.data() - text.data()),
                              static_cast<uint32_t>(line.size()),
                              static_cast<uint32_t>(summary.lines_read)});
            break;
          case LineOutcome::kOtherPlatform:
            ++summary.other_platform;
            break;
          case LineOutcome::kOtherDriver:
            ++summary.other_driver;
            break;
          case LineOutcome::kBad:
            if (summary.skipped++ == 0) {
              summary.first_bad_line = summary.lines_read;
              summary.first_bad_reason = BadHeaderReason(header);
            }
            break;
          case LineOutcome::kBlankOrComment:
            break;
        }
      });
  // Offsets rather than pointers: a short string's characters move with it.
  texts_.push_back(std::move(text));
  noted_summaries_.push_back(std::move(summary));
}

void MappingDatabase::AddUnreadableFile(std::string label) {
  MappingFileSummary summary;
  summary.label = std::move(label);
  summary.unreadable = true;
  texts_.emplace_back();
  noted_summaries_.push_back(std::move(summary));
}

bool MappingDatabase::ParseNotedLine(const NotedLine& line,
                                     ControllerMapping* mapping,
                                     std::string* reason) const {
  lines_parsed_.fetch_add(1, std::memory_order_relaxed);
  const std::string_view text =
      std::string_view(texts_[line.file]).substr(line.offset, line.length);
  const MappingLineHeader header = ReadMappingLineHeader(text);
  mapping->name = std::string(header.name);
  return ParseMappingElements(header.elements, mapping, reason);
}

void MappingDatabase::Summarize() {
  std::vector<MappingFileSummary> summaries = noted_summaries_;
  std::vector<uint8_t> reads(lines_.size());
  std::string reason;
  for (std::size_t i = 0; i < lines_.size(); ++i) {
    const NotedLine& line = lines_[i];
    MappingFileSummary& summary = summaries[line.file];
    ControllerMapping mapping;
    reason.clear();
    reads[i] = ParseNotedLine(line, &mapping, &reason);
    if (reads[i]) {
      ++summary.used;
      continue;
    }
    // Bad headers were counted as the file was added; the first bad line
    // is the earlier of the two kinds.
    ++summary.skipped;
    if (summary.first_bad_line == 0 || line.number < summary.first_bad_line) {
      summary.first_bad_line = line.number;
      summary.first_bad_reason = reason;
    }
  }
  summaries_ = std::move(summaries);
  line_reads_ = std::move(reads);
  summarized_.store(true, std::memory_order_release);
}

FoundMapping MappingDatabase::Find(const LayoutDevice& device) const {
  const uint32_t key = Key(device.vendor, device.product);
  // Before Summarize has finished, every line for the device is a
  // candidate, the last first; after, only those that read well.
  bool summarized = this->summarized();
  for (std::size_t i = lines_.size(); i-- > 0;) {
    if (lines_[i].device != key) continue;
    if (!summarized) summarized = this->summarized();
    if (summarized && i < line_reads_.size() && !line_reads_[i]) continue;
    ControllerMapping mapping;
    std::string reason;
    if (ParseNotedLine(lines_[i], &mapping, &reason)) {
      return {std::move(mapping), true};
    }
  }
  for (const Entry& entry : builtins_) {
    if (entry.device.vendor == device.vendor &&
        entry.device.product == device.product &&
        MappingFits(entry.mapping, device)) {
      return {entry.mapping, false};
    }
  }
  if (IsXInputCollection(device.interface_path) &&
      MappingFits(xinput_collection_, device)) {
    return {xinput_collection_, false};
  }
  return {};
}
