#include "tools/seams/json_format.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <variant>

namespace seams {
namespace {

using nlohmann::ordered_json;

bool ToJson(const flutter::EncodableValue& value, ordered_json* out) {
  if (value.IsNull()) {
    *out = nullptr;
  } else if (const bool* b = std::get_if<bool>(&value)) {
    *out = *b;
  } else if (const int32_t* i32 = std::get_if<int32_t>(&value)) {
    *out = *i32;
  } else if (const int64_t* i64 = std::get_if<int64_t>(&value)) {
    *out = *i64;
  } else if (const double* d = std::get_if<double>(&value)) {
    if (!std::isfinite(*d)) return false;
    *out = *d;
  } else if (const std::string* s = std::get_if<std::string>(&value)) {
    *out = *s;
  } else if (const auto* list = std::get_if<flutter::EncodableList>(&value)) {
    *out = ordered_json::array();
    for (const flutter::EncodableValue& item : *list) {
      ordered_json element;
      if (!ToJson(item, &element)) return false;
      out->push_back(std::move(element));
    }
  } else if (const auto* map = std::get_if<flutter::EncodableMap>(&value)) {
    *out = ordered_json::object();
    for (const auto& entry : *map) {
      const std::string* key = std::get_if<std::string>(&entry.first);
      ordered_json element;
      if (key == nullptr || !ToJson(entry.second, &element)) return false;
      (*out)[*key] = std::move(element);
    }
  } else {
    return false;
  }
  return true;
}

void AppendText(const ordered_json& value, std::string* out) {
  // Text that is not UTF-8 is written with U+FFFD in place of the bad
  // bytes rather than refused: the writer never throws.
  constexpr auto kReplace = ordered_json::error_handler_t::replace;
  if (value.is_object()) {
    out->push_back('{');
    bool first = true;
    for (const auto& member : value.items()) {
      if (!first) out->push_back(',');
      first = false;
      out->append(ordered_json(member.key()).dump(-1, ' ', false, kReplace));
      out->push_back(':');
      AppendText(member.value(), out);
    }
    out->push_back('}');
  } else if (value.is_array()) {
    out->push_back('[');
    for (std::size_t i = 0; i < value.size(); ++i) {
      if (i > 0) out->push_back(',');
      AppendText(value[i], out);
    }
    out->push_back(']');
  } else if (value.is_number_float()) {
    out->append(ShortestDouble(value.get<double>()));
  } else {
    out->append(value.dump(-1, ' ', false, kReplace));
  }
}

}  // namespace

std::string ShortestDouble(double value) {
  // Negative zero is written as 0: "-0" reads back as the integer 0, which
  // would then be written as "0", so a line read and written again would
  // not come out the same.
  if (value == 0.0) value = 0.0;
  // Without a format argument to_chars picks the shortest text that reads
  // back exactly, and writes integral values without a fraction.
  char text[64];
  std::to_chars_result result = std::to_chars(text, text + sizeof text, value);
  return std::string(text, result.ptr);
}

bool AppendJson(const flutter::EncodableValue& value, std::string* out) {
  ordered_json json;
  if (!ToJson(value, &json)) return false;
  AppendText(json, out);
  return true;
}

std::string JsonText(const ordered_json& value) {
  std::string out;
  AppendText(value, &out);
  return out;
}

}  // namespace seams
