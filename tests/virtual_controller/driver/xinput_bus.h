// The bus driver of XInput pads (service kXinputBusServiceName): a root
// device whose one child answers the HID minidriver requests itself, so that
// Wine's winexinput.sys can sit on it as it sits on winebus's Xbox pads.
#ifndef TESTS_VIRTUAL_CONTROLLER_DRIVER_XINPUT_BUS_H_
#define TESTS_VIRTUAL_CONTROLLER_DRIVER_XINPUT_BUS_H_

#include "kernel.h"

namespace vhid {

// Fills in the bus driver's dispatch table. The device table must already
// be initialised by the minidriver's start in the same device host.
NTSTATUS InitializeXinputBus(PDRIVER_OBJECT driver);

}  // namespace vhid

#endif  // TESTS_VIRTUAL_CONTROLLER_DRIVER_XINPUT_BUS_H_
