#include "tools/replay/json_format.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <variant>

namespace replay {
namespace {

void AppendString(const std::string& s, std::string* out) {
  out->push_back('"');
  for (char c : s) {
    const unsigned char u = static_cast<unsigned char>(c);
    switch (c) {
      case '"':
        out->append("\\\"");
        break;
      case '\\':
        out->append("\\\\");
        break;
      case '\n':
        out->append("\\n");
        break;
      case '\r':
        out->append("\\r");
        break;
      case '\t':
        out->append("\\t");
        break;
      default:
        if (u < 0x20) {
          char escaped[8];
          std::snprintf(escaped, sizeof escaped, "\\u%04x", u);
          out->append(escaped);
        } else {
          out->push_back(c);
        }
    }
  }
  out->push_back('"');
}

}  // namespace

std::string ShortestDouble(double value) {
  // Without a format argument to_chars picks the shortest text that reads
  // back exactly, and writes integral values without a fraction.
  char text[64];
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
    if (!std::isfinite(*d)) return false;
    out->append(ShortestDouble(*d));
  } else if (const std::string* s = std::get_if<std::string>(&value)) {
    AppendString(*s, out);
  } else if (const auto* list = std::get_if<flutter::EncodableList>(&value)) {
    out->push_back('[');
    for (std::size_t i = 0; i < list->size(); ++i) {
      if (i > 0) out->push_back(',');
      if (!AppendJson((*list)[i], out)) return false;
    }
    out->push_back(']');
  } else if (const auto* map = std::get_if<flutter::EncodableMap>(&value)) {
    out->push_back('{');
    bool first = true;
    for (const auto& entry : *map) {
      const std::string* key = std::get_if<std::string>(&entry.first);
      if (key == nullptr) return false;
      if (!first) out->push_back(',');
      first = false;
      AppendString(*key, out);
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
