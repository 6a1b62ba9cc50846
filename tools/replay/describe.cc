/*
 * Turns what discovery made of one device into one JSON object: a map per axis of the device's
 * layout, in layout order, plus the layout's button list length and the collection's usage and
 * input report length. The object is written by seams::AppendJson, whose result is returned as is.
 */
#include "tools/replay/describe.h"

#include <flutter/encodable_value.h>

#include <cstdint>

#include "tools/seams/json_format.h"

namespace replay {

bool AppendDescription(const GamepadCollection& collection,
                       const GamepadDevice& device, std::string* out) {
  using flutter::EncodableMap;
  using flutter::EncodableValue;
  flutter::EncodableList axes;
  for (const AxisDescriptor& axis : device.layout.axes) {
    axes.push_back(EncodableValue(EncodableMap{
        {EncodableValue("usage"), EncodableValue(int32_t{axis.usage})},
        {EncodableValue("min"), EncodableValue(axis.logical_min)},
        {EncodableValue("max"), EncodableValue(axis.logical_max)},
        {EncodableValue("bits"), EncodableValue(int32_t{axis.bit_size})},
        {EncodableValue("axisId"), EncodableValue(axis.axis_id)},
        {EncodableValue("hat"), EncodableValue(axis.is_hat)},
        // Read around the midpoint from the start; the first sample may
        // still centre the others.
        {EncodableValue("centred"),
         EncodableValue(axis.centring == Centring::kMidpoint)},
    }));
  }
  // EncodableMap is a std::map, so its keys come out sorted whatever order they are listed in
  // here; adding a key needs no care for its place.
  EncodableValue description(EncodableMap{
      {EncodableValue("axes"), EncodableValue(axes)},
      {EncodableValue("buttonListLength"),
       EncodableValue(static_cast<int64_t>(device.layout.button_list_length))},
      {EncodableValue("collectionUsage"),
       EncodableValue(int32_t{collection.usage})},
      {EncodableValue("inputReportLength"),
       EncodableValue(int32_t{collection.input_report_length})},
  });
  return seams::AppendJson(description, out);
}

}  // namespace replay
