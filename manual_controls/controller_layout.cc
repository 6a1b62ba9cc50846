#include "manual_controls/controller_layout.h"

#include <algorithm>

namespace {

// XInput pads declare their 16-bit axes with a logical maximum of 0xFFFF
// written in two bytes, which the HID parser reads back as -1 (both Windows
// and Wine report 0..-1). Such a range is meant as unsigned: 0..2^bits-1.
int32_t EffectiveLogicalMax(const HIDP_VALUE_CAPS& caps) {
  if (caps.LogicalMax < caps.LogicalMin && caps.BitSize >= 1 &&
      caps.BitSize <= 31) {
    const uint32_t mask = (uint32_t{1} << caps.BitSize) - 1;
    return static_cast<int32_t>(static_cast<uint32_t>(caps.LogicalMax) & mask);
  }
  return caps.LogicalMax;
}

void AppendAxis(const HIDP_VALUE_CAPS& caps, USAGE usage,
                std::vector<AxisDescriptor>& axes) {
  const AxisUsage* known = FindAxisUsage(usage);
  if (known == nullptr) return;
  AxisDescriptor axis;
  axis.usage_page = caps.UsagePage;
  axis.usage = usage;
  axis.logical_min = caps.LogicalMin;
  axis.logical_max = EffectiveLogicalMax(caps);
  axis.bit_size = caps.BitSize;
  axis.axis_id = known->axis_id;
  axis.is_hat = usage == kHatSwitchUsage;
  axis.centring = known->centring;
  axes.push_back(axis);
}

// The first descriptor of a usage decides: it gets the usage's value slot,
// which every later descriptor of that usage shares, in order of first
// appearance.
std::size_t AssignValueSlots(std::vector<AxisDescriptor>& axes) {
  std::size_t slots = 0;
  for (auto axis = axes.begin(); axis != axes.end(); ++axis) {
    if (axis->is_hat) continue;
    const auto first = std::find_if(axes.begin(), axis, [&](const auto& a) {
      return a.first_of_usage && a.usage == axis->usage;
    });
    axis->first_of_usage = first == axis;
    axis->value_slot = axis->first_of_usage ? slots++ : first->value_slot;
  }
  return slots;
}

}  // namespace

const AxisUsage* FindAxisUsage(USAGE usage) {
  for (const AxisUsage& entry : kAxisUsages) {
    if (entry.usage == usage) return &entry;
  }
  return nullptr;
}

int32_t MapButtonUsage(USAGE usage) {
  for (const ButtonKey& entry : kButtonKeys) {
    if (entry.usage == usage) return entry.key_code;
  }
  return -1;
}

const uint8_t* HatKeys(int32_t direction) {
  if (direction < 0 || direction >= kHatDirections) {
    return kHatDirectionKeys[kHatDirections];
  }
  return kHatDirectionKeys[direction];
}

ControllerLayout BuildControllerLayout(
    const std::vector<HIDP_VALUE_CAPS>& value_caps, ULONG button_list_length) {
  ControllerLayout layout;
  for (const HIDP_VALUE_CAPS& caps : value_caps) {
    if (caps.UsagePage != kGenericDesktopPage) continue;
    if (!caps.IsRange) {
      AppendAxis(caps, caps.NotRange.Usage, layout.axes);
      continue;
    }
    // A 32-bit counter, so that a range ending at 0xFFFF terminates.
    for (uint32_t usage = caps.Range.UsageMin; usage <= caps.Range.UsageMax;
         ++usage) {
      AppendAxis(caps, static_cast<USAGE>(usage), layout.axes);
    }
  }
  layout.value_slots = AssignValueSlots(layout.axes);
  layout.button_list_length = button_list_length;
  return layout;
}
