// The private device through which vhid.exe feeds reports and lists the
// devices the driver serves (\\.\OstrelVhidControl).
#ifndef TESTS_VIRTUAL_CONTROLLER_DRIVER_CONTROL_DEVICE_H_
#define TESTS_VIRTUAL_CONTROLLER_DRIVER_CONTROL_DEVICE_H_

#include "kernel.h"

namespace vhid {

NTSTATUS CreateControlDevice();
void DeleteControlDevice();

}  // namespace vhid

#endif  // TESTS_VIRTUAL_CONTROLLER_DRIVER_CONTROL_DEVICE_H_
