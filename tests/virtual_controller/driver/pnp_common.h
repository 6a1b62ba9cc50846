// What the minidriver and the XInput bus do alike with plug-and-play
// requests.
#ifndef TESTS_VIRTUAL_CONTROLLER_DRIVER_PNP_COMMON_H_
#define TESTS_VIRTUAL_CONTROLLER_DRIVER_PNP_COMMON_H_

#include "kernel.h"

namespace vhid {

// Sends `irp` to `lower` and waits until the lower drivers complete it; the
// request is then ours again, to be completed by the caller. For
// IRP_MN_START_DEVICE, which goes to the bus first: the device runs only if
// the bus started it.
NTSTATUS SendDownAndWait(PDEVICE_OBJECT lower, PIRP irp);

// The stop and remove queries, their cancellations and the stop itself:
// the devices keep no state that these change, so they succeed.
bool NeedsNoWork(UCHAR minor_function);

}  // namespace vhid

#endif  // TESTS_VIRTUAL_CONTROLLER_DRIVER_PNP_COMMON_H_
