// Reports that a thread of the driver's own feeds later. The device host
// dispatches every request of the driver's devices on one thread, so while
// a device holds a request there (as one that stalls its product string
// does) no feed through the control device gets through; reports scheduled
// beforehand still reach hidclass on time.
#ifndef TESTS_VIRTUAL_CONTROLLER_DRIVER_SCHEDULED_FEEDS_H_
#define TESTS_VIRTUAL_CONTROLLER_DRIVER_SCHEDULED_FEEDS_H_

#include "kernel.h"
#include "vhid_protocol.h"

namespace vhid {

void ScheduledFeedsInitialize();

// `request` is followed by `body_length` bytes: request->count reports,
// each a ULONG length and its bytes. Copies them and starts a thread that
// feeds them; STATUS_INVALID_PARAMETER when the body does not hold exactly
// that, STATUS_DEVICE_BUSY when kMaxScheduledBatches are still running.
NTSTATUS ScheduleFeeds(const ScheduledFeedRequest& request, const UCHAR* body,
                       ULONG body_length);

// Scheduled reports that could not be fed when their time came (device
// gone, queue full, ...).
ULONG ScheduledFeedFailures();

// Waits for every scheduling thread to end; at unload.
void ScheduledFeedsWaitAll();

}  // namespace vhid

#endif  // TESTS_VIRTUAL_CONTROLLER_DRIVER_SCHEDULED_FEEDS_H_
