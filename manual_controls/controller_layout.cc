/*
 * Turns the HID parser's value and button capabilities into a ControllerLayout, and holds the
 * lookups from usages and button numbers to Android axis ids, key codes and D-pad keys.
 * BuildControllerLayout walks the value capabilities of the generic desktop and simulation pages,
 * expanding each range into single usages, and AppendAxis files each usage either in `axes`
 * (kAxisUsages) or in `extended_axes` (kExtendedAxisUsages). Once every capability is in,
 * AssignValueSlots gives each distinct non-hat usage of `axes` its slot. AddButtonCaps is a
 * separate call that fills the button count, ranges and consumer buttons of a layout already
 * built.
 */
#include "manual_controls/controller_layout.h"

#include <algorithm>
#include <cstdint>
#include <tuple>

namespace {

// XInput pads declare their 16-bit axes with a logical maximum of 0xFFFF
// written in two bytes, which the HID parser reads back as -1 (both Windows
// and Wine report 0..-1). Such a range is meant as unsigned: 0..2^bits-1.
int32_t EffectiveLogicalMax(const HIDP_VALUE_CAPS& caps) {
  // Example: BitSize 16, LogicalMin 0, LogicalMax -1 gives mask 0xFFFF and a maximum of 65535; the
  // 31-bit bound keeps the shift below 32, and a 32-bit field keeps its maximum as read.
  if (caps.LogicalMax < caps.LogicalMin && caps.BitSize >= 1 &&
      caps.BitSize <= 31) {
    const uint32_t mask = (uint32_t{1} << caps.BitSize) - 1;
    return static_cast<int32_t>(static_cast<uint32_t>(caps.LogicalMax) & mask);
  }
  return caps.LogicalMax;
}

const ExtendedAxisUsage* FindExtendedAxisUsage(USAGE usage_page, USAGE usage) {
  for (const ExtendedAxisUsage& entry : kExtendedAxisUsages) {
    if (entry.usage_page == usage_page && entry.usage == usage) return &entry;
  }
  return nullptr;
}

bool HasAxisId(const std::vector<AxisDescriptor>& axes, int32_t axis_id) {
  return std::any_of(axes.begin(), axes.end(), [axis_id](const auto& axis) {
    return axis.axis_id == axis_id;
  });
}

// The table's id unless an earlier axis has it, else the first free generic
// axis; -1 when all of those are taken too.
int32_t FreeAxisId(const std::vector<AxisDescriptor>& axes, int32_t wanted) {
  // Only `extended_axes` is searched. Example: a device with Slider and Throttle keeps 19 for the
  // first and gets 32 for the second; a second Slider also gets the next free id.
  if (!HasAxisId(axes, wanted)) return wanted;
  for (int32_t id = kFirstGenericAxis; id <= kLastGenericAxis; ++id) {
    if (!HasAxisId(axes, id)) return id;
  }
  return -1;
}

void AppendAxis(const HIDP_VALUE_CAPS& caps, USAGE usage,
                ControllerLayout& layout) {
  AxisDescriptor axis;
  axis.usage_page = caps.UsagePage;
  axis.usage = usage;
  axis.logical_min = caps.LogicalMin;
  axis.logical_max = EffectiveLogicalMax(caps);
  axis.bit_size = caps.BitSize;
  // Listed generic desktop usages, the hat included, go to `axes`; the hat keeps the table's -1
  // and is marked so that decoding treats it apart. Sliders, dials and wheels are not listed and
  // fall through to the extended table.
  if (caps.UsagePage == kGenericDesktopPage) {
    if (const AxisUsage* known = FindAxisUsage(usage)) {
      axis.axis_id = known->axis_id;
      axis.is_hat = usage == kHatSwitchUsage;
      axis.centring = known->centring;
      layout.axes.push_back(axis);
      return;
    }
  }
  const ExtendedAxisUsage* extended =
      FindExtendedAxisUsage(caps.UsagePage, usage);
  if (extended == nullptr) return;
  // Today's axes never use the extended ids, so only these can clash.
  std::vector<AxisDescriptor>& axes = layout.extended_axes;
  axis.axis_id = FreeAxisId(axes, extended->axis_id);
  // All sixteen generic ids are taken: the field gets no axis at all.
  if (axis.axis_id < 0) return;
  axis.extended = true;
  axis.centring = extended->centring;
  // A range's fields take consecutive data indices in usage order.
  axis.data_index = caps.IsRange
                        ? static_cast<USHORT>(caps.Range.DataIndexMin +
                                              (usage - caps.Range.UsageMin))
                        : caps.NotRange.DataIndex;
  // Set before the push, so it is this axis's own index; each extended field is first of its usage
  // because it keeps a value of its own.
  axis.value_slot = axes.size();
  axis.first_of_usage = true;
  axes.push_back(axis);
}

// The first descriptor of a usage decides: it gets the usage's value slot,
// which every later descriptor of that usage shares, in order of first
// appearance.
std::size_t AssignValueSlots(std::vector<AxisDescriptor>& axes) {
  std::size_t slots = 0;
  for (auto axis = axes.begin(); axis != axes.end(); ++axis) {
    // The hat has no value slot and is never first of its usage.
    if (axis->is_hat) continue;
    const auto first = std::find_if(axes.begin(), axis, [&](const auto& a) {
      return a.first_of_usage && a.usage == axis->usage;
    });
    axis->first_of_usage = first == axis;
    // Example: X, Y, X again and the hat give slots 0, 1, 0 and none, and 2 is returned; find_if
    // sees only earlier descriptors, whose flags this loop has already settled.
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

int32_t ButtonNumber(USAGE usage_page, USAGE usage) {
  if (usage_page == kButtonPage) return usage;
  // Example: consumer page 0x0C, usage 0x224 gives 0x000C0224.
  return static_cast<int32_t>((uint32_t{usage_page} << 16) | usage);
}

int32_t MapButtonNumber(int32_t button) {
  if (button < 0 || button > 0xFFFF) return -1;
  return MapButtonUsage(static_cast<USAGE>(button));
}

int32_t MapExtendedButton(int32_t button) {
  if (button >= kFirstNumberedButton && button <= kLastNumberedButton) {
    // Buttons 13 to 16 give 200 to 203.
    return kButton13KeyCode + (button - kFirstNumberedButton);
  }
  if (button >= 0 && button <= 0xFFFF) return MapButtonNumber(button);
  for (const ButtonKey& entry : kConsumerButtonKeys) {
    if (ButtonNumber(kConsumerPage, entry.usage) == button) {
      return entry.key_code;
    }
  }
  return -1;
}

const uint8_t* HatKeys(int32_t direction) {
  if (direction < 0 || direction >= kHatDirections) {
    // The all-zero last row, so 255 (no direction yet or hat at rest) holds no key.
    return kHatDirectionKeys[kHatDirections];
  }
  return kHatDirectionKeys[direction];
}

ControllerLayout BuildControllerLayout(
    const std::vector<HIDP_VALUE_CAPS>& value_caps, ULONG button_list_length) {
  ControllerLayout layout;
  for (const HIDP_VALUE_CAPS& caps : value_caps) {
    if (caps.UsagePage != kGenericDesktopPage &&
        caps.UsagePage != kSimulationPage) {
      continue;
    }
    if (!caps.IsRange) {
      AppendAxis(caps, caps.NotRange.Usage, layout);
      continue;
    }
    // A 32-bit counter, so that a range ending at 0xFFFF terminates.
    for (uint32_t usage = caps.Range.UsageMin; usage <= caps.Range.UsageMax;
         ++usage) {
      AppendAxis(caps, static_cast<USAGE>(usage), layout);
    }
  }
  // Slots can be given only once every descriptor is in, since a usage's first descriptor decides
  // for all later ones.
  layout.value_slots = AssignValueSlots(layout.axes);
  layout.button_list_length = button_list_length;
  return layout;
}

void AddButtonCaps(const std::vector<HIDP_BUTTON_CAPS>& button_caps,
                   ControllerLayout& layout) {
  // 64 bits so that a sum of ranges cannot wrap before it is clamped below.
  int64_t button_usages = 0;
  for (const HIDP_BUTTON_CAPS& caps : button_caps) {
    const USAGE first =
        caps.IsRange ? caps.Range.UsageMin : caps.NotRange.Usage;
    const USAGE last = caps.IsRange ? caps.Range.UsageMax : caps.NotRange.Usage;
    // A reversed range names no usage and adds nothing.
    if (last < first) continue;
    if (caps.UsagePage == kButtonPage) {
      button_usages += int64_t{last} - first + 1;
      layout.button_ranges.push_back({first, last});
      continue;
    }
    if (caps.UsagePage != kConsumerPage) continue;
    for (const ButtonKey& key : kConsumerButtonKeys) {
      // One entry per consumer key that falls in this capability's range, with its report id, so
      // one usage in two reports gives two entries; past kMaxConsumerButtons the rest are dropped.
      const ConsumerButton button{static_cast<USAGE>(key.usage), caps.ReportID};
      if (key.usage >= first && key.usage <= last &&
          layout.consumer_buttons.size() < kMaxConsumerButtons) {
        layout.consumer_buttons.push_back(button);
      }
    }
  }
  layout.button_usages =
      static_cast<int32_t>(std::min<int64_t>(button_usages, INT32_MAX));
  // Usage first, report id second, keeps the ascending order the layout promises.
  std::sort(layout.consumer_buttons.begin(), layout.consumer_buttons.end(),
            [](const ConsumerButton& a, const ConsumerButton& b) {
              return std::tie(a.usage, a.report_id) <
                     std::tie(b.usage, b.report_id);
            });
}
