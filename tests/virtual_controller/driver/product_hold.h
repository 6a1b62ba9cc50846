// Product-string requests that a device holds, as a device or hub that
// stalls string requests does: until a test lets them go through a named
// event, or a time limit passes. A second named event says whether one is
// held right now; both work without a request to the device host, which a
// held request blocks.
#ifndef TESTS_VIRTUAL_CONTROLLER_DRIVER_PRODUCT_HOLD_H_
#define TESTS_VIRTUAL_CONTROLLER_DRIVER_PRODUCT_HOLD_H_

#include "kernel.h"

namespace vhid {

void ProductHoldInitialize();
void ProductHoldClose();

// Returns once the release event is set or `limit_ms` have passed; at once
// for 0.
void HoldProductAnswer(ULONG limit_ms);

}  // namespace vhid

#endif  // TESTS_VIRTUAL_CONTROLLER_DRIVER_PRODUCT_HOLD_H_
