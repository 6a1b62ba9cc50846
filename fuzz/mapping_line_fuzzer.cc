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
#include "manual_controls/mapping_database.h"
#include "manual_controls/mapping_line.h"
#include "manual_controls/standard_layout.h"

namespace {

using flutter::EncodableMap;
using flutter::EncodableValue;
using ostrel::fuzz::Require;

// A pad with X, Y, Z, Rx, Ry, Rz, a slider, a Simulation-page brake, 16
// buttons, AC Home and a hat: every kind of input a line can name.
LayoutDevice Pad(const MappingDevice& ids) {
  LayoutDevice device;
  device.vendor = ids.vendor;
  device.product = ids.product;
  device.interface_path = u"\\\\?\\HID#VID_045E&PID_028E&IG_00#0";
  const Centring mid = Centring::kMidpoint;
  const Centring first = Centring::kFirstSampleDecides;
  device.axes = {{1, 0x31, 1, mid},    {1, 0x30, 0, mid},
                 {1, 0x35, 18, first}, {1, 0x32, 17, first},
                 {1, 0x33, 11, mid},   {1, 0x34, 12, mid},
                 {1, 0x36, 19, first}, {2, 0xC5, 23, first}};
  for (USAGE usage = 1; usage <= 16; ++usage) {
    device.buttons.push_back({9, usage, usage, -1});
  }
  device.buttons.push_back({0x0C, 0x223, 0x000C0223, 110});
  device.has_hat = true;
  return device;
}

bool Has(const EncodableMap& map, const char* key) {
  return map.count(EncodableValue(key)) != 0;
}

void CheckLayout(const EncodableMap& layout) {
  Require(Has(layout, "name") && Has(layout, "source"),
          "a layout without its name or source");
  for (const auto& [key, value] : layout) {
    const auto* event = std::get_if<EncodableMap>(&value);
    if (event == nullptr) continue;
    if (Has(*event, "axisId")) {
      const int32_t rest = std::get<int32_t>(event->at(EncodableValue("rest")));
      Require(rest >= -1 && rest <= 1, "a rest outside -1..1");
      Require(!Has(*event, "button") && !Has(*event, "keyCode"),
              "an axis that is also a button");
    } else {
      Require(Has(*event, "keyCode"), "a control without its event");
    }
  }
}

void CheckReason(const std::string& reason) {
  Require(!reason.empty() && reason.size() < 160, "a reason too long or empty");
  for (const char c : reason) {
    Require(c >= 0x20 && c < 0x7F, "an unprintable reason");
  }
}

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
        layouts.emplace_back(parsed.device,
                             StandardLayout(database, Pad(parsed.device)));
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
    Require(StandardLayout(database, Pad(device)) == layout,
            "a layout changed once the file was read in full");
  }
  return 0;
}
