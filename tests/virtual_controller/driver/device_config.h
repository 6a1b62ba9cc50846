// Reads a virtual controller's identity and report descriptor from the
// registry values that vhid.exe wrote into its device key.
#ifndef TESTS_VIRTUAL_CONTROLLER_DRIVER_DEVICE_CONFIG_H_
#define TESTS_VIRTUAL_CONTROLLER_DRIVER_DEVICE_CONFIG_H_

#include "virtual_device.h"

namespace vhid {

// Fills the identity fields of `device` and allocates its report
// descriptor. On failure nothing stays allocated.
NTSTATUS LoadDeviceConfig(PDEVICE_OBJECT physical_device,
                          VirtualDevice* device);
void FreeDeviceConfig(VirtualDevice* device);

}  // namespace vhid

#endif  // TESTS_VIRTUAL_CONTROLLER_DRIVER_DEVICE_CONFIG_H_
