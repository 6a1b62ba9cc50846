#include "manual_controls/record_layout_device.h"

#include <algorithm>

#include "manual_controls/hid_usages.h"

namespace {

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
  device.axes.push_back(
      {axis.usage_page, axis.usage, axis.axis_id, axis.centring});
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
  for (int32_t usage = 1; usage <= record.layout.button_usages; ++usage) {
    const int32_t button = ButtonNumber(kButtonPage, static_cast<USAGE>(usage));
    device.buttons.push_back({kButtonPage, static_cast<USAGE>(usage), button,
                              MapExtendedButton(button)});
  }
  for (const ConsumerButton& consumer : record.layout.consumer_buttons) {
    const int32_t button = ButtonNumber(kConsumerPage, consumer.usage);
    device.buttons.push_back(
        {kConsumerPage, consumer.usage, button, MapExtendedButton(button)});
  }
  return device;
}
