// JSON text of the values that the handler sends on its event channel.
#ifndef TOOLS_REPLAY_JSON_FORMAT_H_
#define TOOLS_REPLAY_JSON_FORMAT_H_

#include <flutter/encodable_value.h>

#include <string>

namespace replay {

// The shortest decimal form that reads back as exactly `value`; integral
// values have no fraction ("-1", "0"). Not for infinities or NaN, which JSON
// cannot hold.
std::string ShortestDouble(double value);

// Appends `value` as JSON: null, booleans, both integer widths, doubles
// (finite only), strings, lists, and maps whose keys are strings, in the
// map's own order. Returns false, with `out` partly written, for anything
// else (typed lists, custom values, non-string keys, non-finite doubles).
bool AppendJson(const flutter::EncodableValue& value, std::string* out);

}  // namespace replay

#endif  // TOOLS_REPLAY_JSON_FORMAT_H_
