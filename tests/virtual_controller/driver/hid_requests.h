// The requests hidclass sends down to a minidriver
// (IRP_MJ_INTERNAL_DEVICE_CONTROL).
#ifndef TESTS_VIRTUAL_CONTROLLER_DRIVER_HID_REQUESTS_H_
#define TESTS_VIRTUAL_CONTROLLER_DRIVER_HID_REQUESTS_H_

#include "kernel.h"

namespace vhid {

NTSTATUS NTAPI DispatchHidRequest(PDEVICE_OBJECT device, PIRP irp);

}  // namespace vhid

#endif  // TESTS_VIRTUAL_CONTROLLER_DRIVER_HID_REQUESTS_H_
