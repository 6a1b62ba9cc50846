#include "manual_controls/mapping_database.h"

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

MappingFileSummary MappingDatabase::AddFile(std::string label,
                                            std::string_view text,
                                            bool cut_at_bytes) {
  MappingFileSummary summary;
  summary.label = std::move(label);
  if (cut_at_bytes) {
    // The bytes after the last line end belong to a line that goes on.
    const std::size_t last_end = text.rfind('\n');
    text = last_end == std::string_view::npos ? std::string_view()
                                              : text.substr(0, last_end + 1);
    summary.cut_at_bytes = true;
  }
  summary.cut_at_lines =
      !ForEachLine(text, kMaxLines, [&](std::string_view line) {
        ++summary.lines_read;
        ParsedLine parsed = ParseMappingLine(line);
        switch (parsed.outcome) {
          case LineOutcome::kMapping:
            ++summary.used;
            from_files_[Key(parsed.device.vendor, parsed.device.product)] =
                std::move(parsed.mapping);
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
              summary.first_bad_reason = std::move(parsed.reason);
            }
            break;
          case LineOutcome::kBlankOrComment:
            break;
        }
      });
  return summary;
}

FoundMapping MappingDatabase::Find(const LayoutDevice& device) const {
  const auto file = from_files_.find(Key(device.vendor, device.product));
  if (file != from_files_.end()) return {&file->second, true};
  for (const Entry& entry : builtins_) {
    if (entry.device.vendor == device.vendor &&
        entry.device.product == device.product &&
        MappingFits(entry.mapping, device)) {
      return {&entry.mapping, false};
    }
  }
  if (IsXInputCollection(device.interface_path) &&
      MappingFits(xinput_collection_, device)) {
    return {&xinput_collection_, false};
  }
  return {};
}
