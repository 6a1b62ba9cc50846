// A small JSON reader for the lines of a controller recording: one value per
// line, no comments, numbers kept as written so that they can be read back
// exactly.
#ifndef TOOLS_RECORDING_JSON_READER_H_
#define TOOLS_RECORDING_JSON_READER_H_

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace recording {

struct JsonValue {
  enum class Kind { kNull, kBool, kNumber, kString, kArray, kObject };
  Kind kind = Kind::kNull;
  bool boolean = false;
  // kNumber: the number's own text; kString: the decoded string (UTF-8).
  std::string text;
  std::vector<JsonValue> items;
  // Members in the order written; a repeated name is refused when parsing.
  std::vector<std::pair<std::string, JsonValue>> members;

  // The member `name` of an object, or null when there is none.
  const JsonValue* Find(const std::string& name) const;
};

// Parses `text` as exactly one JSON value (surrounding blanks allowed). On
// failure returns false and says where and why in `error`. Nesting deeper
// than 64 levels is refused, so that hostile input cannot exhaust the stack.
bool ParseJson(const std::string& text, JsonValue* value, std::string* error);

// A number as a double, read exactly as the shortest-form writer wrote it.
bool NumberAsDouble(const JsonValue& value, double* out);
// A number with no fraction or exponent that fits into int64.
bool NumberAsInt64(const JsonValue& value, std::int64_t* out);

// Compact JSON text of `value`; numbers keep their own text.
std::string JsonText(const JsonValue& value);

// Equal values: numbers by value, objects regardless of member order.
bool JsonEqual(const JsonValue& a, const JsonValue& b);

}  // namespace recording

#endif  // TOOLS_RECORDING_JSON_READER_H_
