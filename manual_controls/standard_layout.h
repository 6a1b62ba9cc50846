// The "layout" that the devices channel's "onDeviceAdded" carries in the
// extended mode: for each standard control, the event of the extended stream
// that carries it.
#ifndef MANUAL_CONTROLS_STANDARD_LAYOUT_H_
#define MANUAL_CONTROLS_STANDARD_LAYOUT_H_

#include <flutter/encodable_value.h>

#include <optional>

#include "manual_controls/layout_device.h"
#include "manual_controls/mapping_database.h"

// The layout of `device`, or none when no mapping knows it. Buttons are
// {"button": N, "keyCode": K}, D-pad directions of the hat {"keyCode": K},
// axes {"axisId": A, "rest": R} with "invert": true and "half": "+" or "-"
// where they apply; "name" and "source" ("builtin" or "file") name the
// mapping. Controls that the device lacks are left out.
std::optional<flutter::EncodableMap> StandardLayout(
    const MappingDatabase& database, const LayoutDevice& device);

#endif  // MANUAL_CONTROLS_STANDARD_LAYOUT_H_
