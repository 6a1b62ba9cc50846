// JSON text of the values that the handler sends on its event channels, as
// the replay prints them and a recording keeps them: compact, map entries in
// the map's own order, doubles in their shortest exact form.
#ifndef TOOLS_SEAMS_JSON_FORMAT_H_
#define TOOLS_SEAMS_JSON_FORMAT_H_

#include <flutter/encodable_value.h>

#include <nlohmann/json.hpp>
#include <string>

namespace seams {

// The shortest decimal form that reads back as exactly `value`; integral
// values have no fraction ("-1", "0"), and negative zero is "0". Not for
// infinities or NaN, which JSON cannot hold.
std::string ShortestDouble(double value);

// Appends `value` as JSON: null, booleans, both integer widths, doubles
// (finite only), strings, lists, and maps whose keys are strings, in the
// map's own order. Returns false, with `out` untouched, for anything else
// (typed lists, custom values, non-string keys, non-finite doubles).
bool AppendJson(const flutter::EncodableValue& value, std::string* out);

// The text of `value` as AppendJson writes it, so that a value read back
// from that text gives the same text again.
std::string JsonText(const nlohmann::ordered_json& value);

}  // namespace seams

#endif  // TOOLS_SEAMS_JSON_FORMAT_H_
