/*
 * Builds the layout a mapping sees from a controller record: vendor, product and interface path,
 * then axes from the main list before the extended one, then button-page buttons, then consumer
 * buttons. Hats set one flag instead of adding axes, and repeated axis ids or button numbers are
 * kept once. Button-page buttons are capped at kMaxLayoutButtons.
 */
#include "manual_controls/record_layout_device.h"

#include <algorithm>

#include "manual_controls/hid_usages.h"

namespace {

// More buttons than any mapping names; a descriptor that declares thousands
// does not make its layout that large.
constexpr std::size_t kMaxLayoutButtons = 1024;

// Any number of hats gives the same single flag and no axis entry.
void AddAxis(const AxisDescriptor& axis, LayoutDevice& device) {
  if (axis.is_hat) {
    device.has_hat = true;
    return;
  }
  // A usage named twice arrives as one axis.
  if (std::any_of(device.axes.begin(), device.axes.end(),
                  [&](const LayoutAxis& known) {
                    return known.axis_id == axis.axis_id;
                  })) {
    return;
  }
  device.axes.push_back({axis.usage_page, axis.usage, axis.axis_id,
                         axis.centring, axis.merged_triggers});
}

}  // namespace

LayoutDevice LayoutDeviceOf(const GamepadDevice& record) {
  LayoutDevice device;
  device.vendor = static_cast<uint16_t>(record.identity.vendor_id);
  device.product = static_cast<uint16_t>(record.identity.product_id);
  device.interface_path = record.interface_path;
  for (const AxisDescriptor& axis : record.layout.axes) AddAxis(axis, device);
  for (const AxisDescriptor& axis : record.layout.extended_axes) {
    AddAxis(axis, device);
  }
  std::vector<ControllerLayout::UsageRange> ranges =
      record.layout.button_ranges;
  // With no declared ranges, the range becomes 1 to button_usages, capped at 1024: for example, 12
  // yields usages 1 to 12. Zero or less adds no range.
  if (ranges.empty() && record.layout.button_usages > 0) {
    ranges.push_back(
        {1, static_cast<USAGE>(std::min(record.layout.button_usages,
                                        int32_t{kMaxLayoutButtons}))});
  }
  for (const ControllerLayout::UsageRange& range : ranges) {
    for (uint32_t usage = range.first; usage <= range.last; ++usage) {
      // The break leaves only this range, but every later range then breaks on its first usage, so
      // the cap holds across all ranges.
      if (device.buttons.size() >= kMaxLayoutButtons) break;
      const auto page_usage = static_cast<USAGE>(usage);
      const int32_t button = ButtonNumber(kButtonPage, page_usage);
      // Overlapping ranges give each button number once.
      if (std::any_of(
              device.buttons.begin(), device.buttons.end(),
              [&](const LayoutButton& b) { return b.button == button; })) {
        continue;
      }
      device.buttons.push_back(
          {kButtonPage, page_usage, button, MapExtendedButton(button)});
    }
  }
  // Consumer buttons are appended after the button page, without the duplicate check or the cap.
  for (const ConsumerButton& consumer : record.layout.consumer_buttons) {
    const int32_t button = ButtonNumber(kConsumerPage, consumer.usage);
    device.buttons.push_back(
        {kConsumerPage, consumer.usage, button, MapExtendedButton(button)});
  }
  return device;
}
