// JSON as a recording's reader takes it: one value per line, read through
// nlohmann/json's SAX interface with more care than JSON asks for, since a
// recording is a file from someone else's machine.
#ifndef TOOLS_RECORDING_STRICT_JSON_H_
#define TOOLS_RECORDING_STRICT_JSON_H_

#include <nlohmann/json.hpp>
#include <string>

namespace recording {

// Deeper nesting is refused, so that hostile input cannot exhaust the stack.
inline constexpr std::size_t kMaxJsonDepth = 64;

// Parses `text` as exactly one JSON value (surrounding blanks allowed), its
// objects' members in the order written. A name repeated in one object is
// refused. Integers stay exact (64 bits, signed or unsigned). On failure
// returns false and says why in `error`: at which column for a syntax error,
// which name for a repeated one.
bool ParseStrictJson(const std::string& text, nlohmann::ordered_json* value,
                     std::string* error);

// Two values are the same: objects regardless of member order, numbers by
// value (1 and 1.0 alike), everything else exactly.
bool SameJson(const nlohmann::ordered_json& a, const nlohmann::ordered_json& b);

}  // namespace recording

#endif  // TOOLS_RECORDING_STRICT_JSON_H_
