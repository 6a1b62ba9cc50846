// Mapping files under fuzzing: arbitrary bytes are read as a file of
// mapping lines, and every line that names a device gets that device's
// layout. Nothing may crash; the file's counts, from sorting its lines and
// then reading them in full, are those of reading each line on its own; a
// bad line's reason is short and printable; a layout found before the
// lines are read in full is the one found after; and every control of a
// layout is one of the three event shapes, with a rest of -1, 0 or 1.
#include <flutter/encodable_value.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "fuzz/fault.h"
#include "fuzz/mapping_pad.h"
#include "manual_controls/mapping_database.h"
#include "manual_controls/mapping_line.h"
#include "manual_controls/standard_layout.h"

namespace {

using flutter::EncodableMap;
using ostrel::fuzz::CheckLayout;
using ostrel::fuzz::CheckReason;
using ostrel::fuzz::EveryInputPad;
using ostrel::fuzz::Require;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data,
                                      std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  MappingDatabase database;
  database.AddFile("fuzz", std::string(text), false);
  Require(database.lines_parsed() == 0, "adding a file read a line in full");

  // Each line on its own, and the layout of each device a line names before
  // the file is read in full.
  MappingFileSummary expected;
  std::vector<std::pair<MappingDevice, std::optional<EncodableMap>>> layouts;
  std::string_view rest = text;
  while (!rest.empty() && expected.lines_read < MappingDatabase::kMaxLines) {
    const std::size_t end = rest.find('\n');
    const ParsedLine parsed = ParseMappingLine(rest.substr(0, end));
    ++expected.lines_read;
    switch (parsed.outcome) {
      case LineOutcome::kMapping:
        ++expected.used;
        layouts.emplace_back(
            parsed.device,
            StandardLayout(database, EveryInputPad(parsed.device)));
        Require(layouts.back().second.has_value(),
                "a device a line names has no layout");
        CheckLayout(*layouts.back().second);
        break;
      case LineOutcome::kBad:
        CheckReason(parsed.reason);
        if (expected.skipped++ == 0) {
          expected.first_bad_line = expected.lines_read;
          expected.first_bad_reason = parsed.reason;
        }
        break;
      case LineOutcome::kOtherDriver:
        ++expected.other_driver;
        break;
      case LineOutcome::kOtherPlatform:
        ++expected.other_platform;
        break;
      case LineOutcome::kBlankOrComment:
        break;
    }
    if (end == std::string_view::npos) break;
    rest.remove_prefix(end + 1);
  }

  database.Summarize();
  Require(database.summarized() && database.summaries().size() == 1,
          "no summary of the file");
  const MappingFileSummary& summary = database.summaries()[0];
  Require(summary.lines_read == expected.lines_read &&
              summary.used == expected.used &&
              summary.skipped == expected.skipped &&
              summary.other_driver == expected.other_driver &&
              summary.other_platform == expected.other_platform,
          "the file's counts are not those of its lines");
  Require(summary.first_bad_line == expected.first_bad_line &&
              summary.first_bad_reason == expected.first_bad_reason,
          "the first bad line is not the first line that is bad");
  for (const auto& [device, layout] : layouts) {
    Require(StandardLayout(database, EveryInputPad(device)) == layout,
            "a layout changed once the file was read in full");
  }
  return 0;
}
