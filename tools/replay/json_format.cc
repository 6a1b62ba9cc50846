/*
 * Writes a flutter EncodableValue as compact JSON by trying each variant alternative in turn with
 * std::get_if and recursing into lists and maps. Integers go through std::to_string, doubles
 * through ShortestDouble, strings and map keys through recording::AppendJsonString.
 */
#include "tools/replay/json_format.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <variant>

#include "tools/recording/json_string.h"

namespace replay {

std::string ShortestDouble(double value) {
  // Without a format argument to_chars picks the shortest text that reads
  // back exactly, and writes integral values without a fraction.
  char text[64];
  // For example 0.1 gives "0.1", 3.0 gives "3" and 1e21 gives "1e+21", the shorter of the fixed
  // and scientific forms.
  std::to_chars_result result = std::to_chars(text, text + sizeof text, value);
  return std::string(text, result.ptr);
}

bool AppendJson(const flutter::EncodableValue& value, std::string* out) {
  if (value.IsNull()) {
    out->append("null");
  } else if (const bool* b = std::get_if<bool>(&value)) {
    out->append(*b ? "true" : "false");
  } else if (const int32_t* i32 = std::get_if<int32_t>(&value)) {
    out->append(std::to_string(*i32));
  } else if (const int64_t* i64 = std::get_if<int64_t>(&value)) {
    out->append(std::to_string(*i64));
  } else if (const double* d = std::get_if<double>(&value)) {
    // Returning here leaves everything appended so far, such as an enclosing "[", in `out`.
    if (!std::isfinite(*d)) return false;
    out->append(ShortestDouble(*d));
  } else if (const std::string* s = std::get_if<std::string>(&value)) {
    recording::AppendJsonString(*s, out);
  } else if (const auto* list = std::get_if<flutter::EncodableList>(&value)) {
    out->push_back('[');
    for (std::size_t i = 0; i < list->size(); ++i) {
      if (i > 0) out->push_back(',');
      // A failure at any depth stops the whole walk at once, without closing brackets.
      if (!AppendJson((*list)[i], out)) return false;
    }
    out->push_back(']');
  } else if (const auto* map = std::get_if<flutter::EncodableMap>(&value)) {
    out->push_back('{');
    bool first = true;
    for (const auto& entry : *map) {
      const std::string* key = std::get_if<std::string>(&entry.first);
      // The key is checked before the separator, so `out` ends after the last whole entry.
      if (key == nullptr) return false;
      if (!first) out->push_back(',');
      first = false;
      recording::AppendJsonString(*key, out);
      out->push_back(':');
      if (!AppendJson(entry.second, out)) return false;
    }
    out->push_back('}');
  } else {
    return false;
  }
  return true;
}

}  // namespace replay
