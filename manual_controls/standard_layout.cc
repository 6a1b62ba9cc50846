/*
 * Builds the map that describes a device's standard layout. It looks up the device's mapping in
 * the database, resolves each standard control's entry against the device, and turns each resolved
 * control into a small map holding only the keys its kind uses. Controls that resolve to nothing
 * are left out, and the mapping's name and source are added last.
 */
#include "manual_controls/standard_layout.h"

namespace {

using flutter::EncodableMap;
using flutter::EncodableValue;

// Each kind writes only its own keys; kNone gives an empty map, though StandardLayout skips that
// kind before calling.
EncodableValue ControlValue(const ResolvedControl& control) {
  EncodableMap value;
  switch (control.kind) {
    case ResolvedControl::Kind::kButton:
      value[EncodableValue("button")] = EncodableValue(control.button);
      value[EncodableValue("keyCode")] = EncodableValue(control.key_code);
      break;
    case ResolvedControl::Kind::kDpadKey:
      value[EncodableValue("keyCode")] = EncodableValue(control.key_code);
      break;
    case ResolvedControl::Kind::kAxis:
      value[EncodableValue("axisId")] = EncodableValue(control.axis_id);
      value[EncodableValue("rest")] = EncodableValue(control.rest);
      // "invert" and "half" are written only when they differ from the default, so a plain axis
      // carries just its id and rest.
      if (control.invert)
        value[EncodableValue("invert")] = EncodableValue(true);
      if (control.half != AxisHalf::kWhole) {
        value[EncodableValue("half")] =
            EncodableValue(control.half == AxisHalf::kPositive ? "+" : "-");
      }
      break;
    case ResolvedControl::Kind::kNone:
      break;
  }
  return EncodableValue(std::move(value));
}

}  // namespace

std::optional<EncodableMap> StandardLayout(const MappingDatabase& database,
                                           const LayoutDevice& device) {
  const FoundMapping found = database.Find(device);
  // With no mapping there is no layout at all, not an empty one.
  if (!found.mapping.has_value()) return std::nullopt;
  EncodableMap layout;
  for (const StandardControlName& name : kStandardControlNames) {
    const ResolvedControl control =
        ResolveControl(found.mapping->controls[ControlIndex(name.control)],
                       name.control, device);
    if (control.kind == ResolvedControl::Kind::kNone) continue;
    layout[EncodableValue(name.layout_key)] = ControlValue(control);
  }
  layout[EncodableValue("name")] = EncodableValue(found.mapping->name);
  layout[EncodableValue("source")] =
      EncodableValue(found.from_file ? "file" : "builtin");
  return layout;
}
