// Where the virtual controller lives inside hidclass's device object.
#ifndef TESTS_VIRTUAL_CONTROLLER_DRIVER_DEVICE_EXTENSION_H_
#define TESTS_VIRTUAL_CONTROLLER_DRIVER_DEVICE_EXTENSION_H_

#include "hid_minidriver.h"
#include "virtual_device.h"

namespace vhid {

inline HID_DEVICE_EXTENSION* HidExtension(PDEVICE_OBJECT device_object) {
  return static_cast<HID_DEVICE_EXTENSION*>(device_object->DeviceExtension);
}

inline VirtualDevice* DeviceFromObject(PDEVICE_OBJECT device_object) {
  return static_cast<VirtualDevice*>(
      HidExtension(device_object)->MiniDeviceExtension);
}

}  // namespace vhid

#endif  // TESTS_VIRTUAL_CONTROLLER_DRIVER_DEVICE_EXTENSION_H_
