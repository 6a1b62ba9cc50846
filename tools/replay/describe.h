// The JSON line of --describe: what discovery found in a collection.
#ifndef TOOLS_REPLAY_DESCRIBE_H_
#define TOOLS_REPLAY_DESCRIBE_H_

#include <string>

#include "manual_controls/gamepad_device.h"
#include "tools/replay/hid_collection.h"

namespace replay {

// {"axes":[{"axisId","bits","centred","hat","max","min","usage"}...],
//  "buttonListLength","collectionUsage","inputReportLength"}, keys in
// ascending order, axes in discovery order.
bool AppendDescription(const GamepadCollection& collection,
                       const GamepadDevice& device, std::string* out);

}  // namespace replay

#endif  // TOOLS_REPLAY_DESCRIBE_H_
