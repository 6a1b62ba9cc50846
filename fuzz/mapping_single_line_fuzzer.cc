// One mapping line at a time under fuzzing, as a pad's line is read when the
// pad is found: the line is parsed, and a line that names a device gives
// the layout of a pad with every kind of input a line can name, once with
// Z as an axis of its own and once with Z as the merged triggers of an
// XInput pad. Nothing may crash; blanks before the line and a '\r' after it
// change nothing; a bad line's reason is short and printable; and each
// control of the layout is the event the format's rules give for the pad's
// description below (worked out here from the rules, not by the code under
// test). One line is cheap, so the target runs thousands of times a second.
#include <flutter/encodable_value.h>

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "fuzz/fault.h"
#include "fuzz/mapping_pad.h"
#include "manual_controls/mapping_database.h"
#include "manual_controls/mapping_line.h"
#include "manual_controls/merged_triggers.h"
#include "manual_controls/standard_layout.h"

namespace {

using flutter::EncodableMap;
using flutter::EncodableValue;
using ostrel::fuzz::CheckLayout;
using ostrel::fuzz::CheckReason;
using ostrel::fuzz::EveryInputPad;
using ostrel::fuzz::kPadAxes;
using ostrel::fuzz::kPadButtons;
using ostrel::fuzz::kPadHomeButton;
using ostrel::fuzz::kPadHomeKeyCode;
using ostrel::fuzz::PadAxis;
using ostrel::fuzz::Require;

// Z's place in DirectInput's order.
constexpr std::size_t kZIndex = 2;

// The D-pad key of each of the first hat's four directions; a diagonal, and
// any other hat, has no one key.
struct HatKey {
  uint16_t mask;
  int32_t key_code;
};
constexpr HatKey kHatKeys[] = {{1, 19}, {2, 22}, {4, 20}, {8, 21}};

ResolvedControl ButtonEvent(int32_t button, int32_t key_code) {
  ResolvedControl event;
  event.kind = ResolvedControl::Kind::kButton;
  event.button = button;
  event.key_code = key_code;
  return event;
}

// A stick, and half of any axis, rests in the middle (0); a trigger rests
// at its minimum (-1 around the midpoint, else 0), or at its top (1) when
// turned round. Z as merged triggers arrives only as its two halves, each
// a trigger of its own that rests at 0.
ResolvedControl AxisEvent(std::size_t index, const MappingSource& source,
                          StandardControl control, bool merged_z) {
  const PadAxis& axis = kPadAxes[index];
  ResolvedControl event;
  event.kind = ResolvedControl::Kind::kAxis;
  event.invert = source.invert;
  if (merged_z && index == kZIndex) {
    if (source.half == AxisHalf::kWhole) return {};
    event.axis_id = source.half == AxisHalf::kPositive ? kLeftTriggerAxis
                                                       : kRightTriggerAxis;
    event.rest = source.invert ? 1 : 0;
    return event;
  }
  event.axis_id = axis.axis_id;
  event.half = source.half;
  if (IsStickAxis(control) || source.half != AxisHalf::kWhole) {
    event.rest = 0;
  } else if (source.invert) {
    event.rest = 1;
  } else {
    event.rest = axis.centring == Centring::kMidpoint ? -1 : 0;
  }
  return event;
}

// What the rules say `source` names on the pad.
ResolvedControl Expected(const MappingSource& source, StandardControl control,
                         bool merged_z) {
  // A stick given in halves has no one event.
  if (source.output_half) return {};
  switch (source.kind) {
    case SourceKind::kButtonIndex:
      // b<n> is usage n+1.
      if (source.index + 1u > kPadButtons) return {};
      return ButtonEvent(source.index + 1, -1);
    case SourceKind::kAxisIndex:
      if (source.index >= std::size(kPadAxes)) return {};
      return AxisEvent(source.index, source, control, merged_z);
    case SourceKind::kHat:
      if (source.index != 0) return {};
      for (const HatKey& key : kHatKeys) {
        if (key.mask != source.detail) continue;
        ResolvedControl event;
        event.kind = ResolvedControl::Kind::kDpadKey;
        event.key_code = key.key_code;
        return event;
      }
      return {};
    case SourceKind::kUsage: {
      for (std::size_t i = 0; i < std::size(kPadAxes); ++i) {
        if (kPadAxes[i].usage_page == source.detail &&
            kPadAxes[i].usage == source.usage) {
          return AxisEvent(i, source, control, merged_z);
        }
      }
      // A button has no halves and no direction.
      if (source.half != AxisHalf::kWhole || source.invert) return {};
      if (source.detail == 0x09 && source.usage >= 1 &&
          source.usage <= kPadButtons) {
        return ButtonEvent(source.usage, -1);
      }
      if (source.detail == 0x0C && source.usage == 0x223) {
        return ButtonEvent(kPadHomeButton, kPadHomeKeyCode);
      }
      return {};
    }
    case SourceKind::kNone:
      break;
  }
  return {};
}

bool SameEvent(const ResolvedControl& a, const ResolvedControl& b) {
  return a.kind == b.kind && a.button == b.button && a.key_code == b.key_code &&
         a.axis_id == b.axis_id && a.rest == b.rest && a.half == b.half &&
         a.invert == b.invert;
}

// The number of the event that a layout entry names: its axis id, or its
// key code.
int32_t EventNumber(const EncodableValue& entry, const char* key) {
  const auto& map = std::get<EncodableMap>(entry);
  const auto found = map.find(EncodableValue(key));
  return found == map.end() ? INT32_MIN : std::get<int32_t>(found->second);
}

// Each control resolves to the event the rules give, and the layout holds
// exactly the controls that resolve, each naming its event.
void CheckControls(const ControllerMapping& mapping, const LayoutDevice& pad,
                   bool merged_z, const EncodableMap& layout) {
  std::size_t named = 0;
  for (const StandardControlName& name : kStandardControlNames) {
    const MappingSource& source = mapping.controls[ControlIndex(name.control)];
    const ResolvedControl event = ResolveControl(source, name.control, pad);
    Require(SameEvent(event, Expected(source, name.control, merged_z)),
            "a control's event is not the one the rules give");
    const auto entry = layout.find(EncodableValue(name.layout_key));
    if (event.kind == ResolvedControl::Kind::kNone) {
      Require(entry == layout.end(), "a control without an event is laid out");
      continue;
    }
    ++named;
    Require(entry != layout.end(), "a control with an event is left out");
    Require(event.kind == ResolvedControl::Kind::kAxis
                ? EventNumber(entry->second, "axisId") == event.axis_id
                : EventNumber(entry->second, "keyCode") == event.key_code,
            "a layout entry names another event");
  }
  // And the name and the source.
  Require(layout.size() == named + 2, "a layout holds more than its controls");
  Require(layout.at(EncodableValue("name")) == EncodableValue(mapping.name) &&
              layout.at(EncodableValue("source")) == EncodableValue("file"),
          "a layout names another mapping");
}

bool SameSource(const MappingSource& a, const MappingSource& b) {
  return a.kind == b.kind && a.index == b.index && a.detail == b.detail &&
         a.usage == b.usage && a.half == b.half && a.invert == b.invert &&
         a.output_half == b.output_half;
}

bool SameParse(const ParsedLine& a, const ParsedLine& b) {
  if (a.outcome != b.outcome || a.device.vendor != b.device.vendor ||
      a.device.product != b.device.product || a.reason != b.reason ||
      a.mapping.name != b.mapping.name) {
    return false;
  }
  for (std::size_t i = 0; i < kStandardControlCount; ++i) {
    if (!SameSource(a.mapping.controls[i], b.mapping.controls[i])) return false;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data,
                                      std::size_t size) {
  const std::string_view line(reinterpret_cast<const char*>(data), size);
  // One line: a file's lines are split at '\n' before any is read.
  if (line.find('\n') != std::string_view::npos) return -1;

  const MappingLineHeader header = ReadMappingLineHeader(line);
  const ParsedLine parsed = ParseMappingLine(line);
  // The header decides every outcome but a mapping that does not read.
  Require(parsed.outcome == header.outcome ||
              (header.outcome == LineOutcome::kMapping &&
               parsed.outcome == LineOutcome::kBad),
          "the line's outcome is not its header's");
  Require(SameParse(parsed, ParseMappingLine("\t " + std::string(line) + "\r")),
          "blanks before the line or a '\\r' after it changed it");
  if (parsed.outcome == LineOutcome::kBad) CheckReason(parsed.reason);
  if (parsed.outcome != LineOutcome::kMapping) return 0;

  Require(parsed.device.vendor == header.device.vendor &&
              parsed.device.product == header.device.product,
          "the line's device is not its header's");
  MappingDatabase database;
  database.AddFile("fuzz", std::string(line), false);
  for (const bool merged_z : {false, true}) {
    LayoutDevice pad = EveryInputPad(parsed.device);
    for (LayoutAxis& axis : pad.axes) {
      axis.split_into_triggers =
          merged_z && axis.usage_page == kPadAxes[kZIndex].usage_page &&
          axis.usage == kPadAxes[kZIndex].usage;
    }
    const std::optional<EncodableMap> layout = StandardLayout(database, pad);
    Require(layout.has_value(), "a device a line names has no layout");
    CheckLayout(*layout);
    CheckControls(parsed.mapping, pad, merged_z, *layout);
  }
  return 0;
}
