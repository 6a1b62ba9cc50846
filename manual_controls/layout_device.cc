#include "manual_controls/layout_device.h"

#include <algorithm>
#include <cstddef>

#include "manual_controls/hid_usages.h"
#include "manual_controls/merged_triggers.h"

namespace {

// DirectInput numbers a device's axes X, Y, Z, Rx, Ry, Rz first, whatever
// the descriptor's order, then the others (its sliders).
constexpr USAGE kDirectInputAxes[] = {0x30, 0x31, 0x32, 0x33, 0x34, 0x35};

// The hat's mask bits in a mapping line, and the D-pad key each arrives as.
struct HatKey {
  uint16_t mask;
  int32_t key_code;
};
constexpr HatKey kHatKeys[] = {{1, 19}, {2, 22}, {4, 20}, {8, 21}};

const LayoutAxis* DirectInputAxis(const LayoutDevice& device,
                                  std::size_t index) {
  std::vector<const LayoutAxis*> order;
  for (USAGE usage : kDirectInputAxes) {
    const auto found = std::find_if(
        device.axes.begin(), device.axes.end(), [&](const LayoutAxis& axis) {
          return axis.usage_page == kGenericDesktopPage && axis.usage == usage;
        });
    if (found != device.axes.end()) order.push_back(&*found);
  }
  for (const LayoutAxis& axis : device.axes) {
    if (std::find(order.begin(), order.end(), &axis) == order.end()) {
      order.push_back(&axis);
    }
  }
  return index < order.size() ? order[index] : nullptr;
}

const LayoutButton* FindButton(const LayoutDevice& device, USAGE page,
                               USAGE usage) {
  for (const LayoutButton& button : device.buttons) {
    if (button.usage_page == page && button.usage == usage) return &button;
  }
  return nullptr;
}

const LayoutAxis* FindAxis(const LayoutDevice& device, USAGE page,
                           USAGE usage) {
  for (const LayoutAxis& axis : device.axes) {
    if (axis.usage_page == page && axis.usage == usage) return &axis;
  }
  return nullptr;
}

ResolvedControl Button(const LayoutButton& button) {
  ResolvedControl resolved;
  resolved.kind = ResolvedControl::Kind::kButton;
  resolved.button = button.button;
  resolved.key_code = button.key_code;
  return resolved;
}

// A stick and a half axis rest in the middle, which reads 0 however the
// axis is normalised (an axis whose first sample is in the middle is read
// around it). Anything else rests at one end: a trigger at its minimum
// (-1 around the midpoint, 0 from the minimum, where a first sample at the
// minimum leaves it), or at its maximum (1) when it runs the other way.
int32_t Rest(const LayoutAxis& axis, const MappingSource& source,
             StandardControl control) {
  if (IsStickAxis(control) || source.half != AxisHalf::kWhole) return 0;
  if (source.invert) return 1;
  return axis.centring == Centring::kMidpoint ? -1 : 0;
}

ResolvedControl Axis(const LayoutAxis& axis, const MappingSource& source,
                     StandardControl control) {
  if (axis.split_into_triggers) {
    // Each half is a trigger of its own, resting at 0.
    if (source.half == AxisHalf::kWhole) return {};
    ResolvedControl resolved;
    resolved.kind = ResolvedControl::Kind::kAxis;
    resolved.axis_id = source.half == AxisHalf::kPositive ? kLeftTriggerAxis
                                                          : kRightTriggerAxis;
    resolved.invert = source.invert;
    resolved.rest = source.invert ? 1 : 0;
    return resolved;
  }
  ResolvedControl resolved;
  resolved.kind = ResolvedControl::Kind::kAxis;
  resolved.axis_id = axis.axis_id;
  resolved.rest = Rest(axis, source, control);
  resolved.half = source.half;
  resolved.invert = source.invert;
  return resolved;
}

}  // namespace

ResolvedControl ResolveControl(const MappingSource& source,
                               StandardControl control,
                               const LayoutDevice& device) {
  if (source.output_half) return {};
  switch (source.kind) {
    case SourceKind::kButtonIndex: {
      const LayoutButton* button =
          FindButton(device, kButtonPage, static_cast<USAGE>(source.index + 1));
      return button != nullptr ? Button(*button) : ResolvedControl{};
    }
    case SourceKind::kAxisIndex: {
      const LayoutAxis* axis = DirectInputAxis(device, source.index);
      return axis != nullptr ? Axis(*axis, source, control) : ResolvedControl{};
    }
    case SourceKind::kHat:
      // The stream has one set of D-pad keys, for its first hat.
      if (!device.has_hat || source.index != 0) return {};
      for (const HatKey& key : kHatKeys) {
        if (key.mask == source.detail) {
          ResolvedControl resolved;
          resolved.kind = ResolvedControl::Kind::kDpadKey;
          resolved.key_code = key.key_code;
          return resolved;
        }
      }
      return {};
    case SourceKind::kUsage: {
      if (const LayoutAxis* axis =
              FindAxis(device, source.detail, source.usage)) {
        return Axis(*axis, source, control);
      }
      const LayoutButton* button =
          FindButton(device, source.detail, source.usage);
      // A button has no halves and no direction.
      if (button == nullptr || source.half != AxisHalf::kWhole ||
          source.invert) {
        return {};
      }
      return Button(*button);
    }
    case SourceKind::kNone:
      break;
  }
  return {};
}

bool MappingFits(const ControllerMapping& mapping, const LayoutDevice& device) {
  for (const StandardControlName& name : kStandardControlNames) {
    const MappingSource& source = mapping.controls[ControlIndex(name.control)];
    if (source.kind == SourceKind::kNone) continue;
    if (ResolveControl(source, name.control, device).kind ==
        ResolvedControl::Kind::kNone) {
      return false;
    }
  }
  return true;
}
