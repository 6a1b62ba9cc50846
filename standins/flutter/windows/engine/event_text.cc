/*
 * Turns a message that the host sends on an event channel into one line of text. The standard
 * method codec decodes the envelope into a DescribingResult, and its success, error or
 * end-of-stream case picks the text, which is then cut to kMaxEventTextLength. EventText shortens
 * the two controller event maps. Every other value goes through the recursive ValueText, which
 * writes typed lists as counts only.
 */
#include "engine/event_text.h"

#include <flutter/encodable_value.h>
#include <flutter/method_result.h>
#include <flutter/standard_method_codec.h>

#include <cstdio>
#include <optional>
#include <variant>

namespace flutter_standin {
namespace {

using flutter::EncodableList;
using flutter::EncodableMap;
using flutter::EncodableValue;

// Fixed three decimals: 0.5 gives 0.500, and 1.23456 gives 1.235.
std::string FormatDouble(double value) {
  char text[32];
  std::snprintf(text, sizeof(text), "%.3f", value);
  return text;
}

std::string ValueText(const EncodableValue& value);

// Typed lists give only their length and kind, so a 4096-byte buffer becomes "<4096 bytes>" rather
// than its contents.
template <typename T>
std::string ElementsText(const std::vector<T>& list, const char* type) {
  return "<" + std::to_string(list.size()) + " " + type + ">";
}

std::string ValueText(const EncodableValue& value) {
  if (value.IsNull()) return "null";
  if (const auto* b = std::get_if<bool>(&value)) return *b ? "true" : "false";
  if (const auto* i = std::get_if<int32_t>(&value)) return std::to_string(*i);
  if (const auto* l = std::get_if<int64_t>(&value)) return std::to_string(*l);
  if (const auto* d = std::get_if<double>(&value)) return FormatDouble(*d);
  if (const auto* s = std::get_if<std::string>(&value)) return "\"" + *s + "\"";
  if (const auto* v = std::get_if<std::vector<uint8_t>>(&value)) {
    return ElementsText(*v, "bytes");
  }
  if (const auto* v = std::get_if<std::vector<int32_t>>(&value)) {
    return ElementsText(*v, "int32");
  }
  if (const auto* v = std::get_if<std::vector<int64_t>>(&value)) {
    return ElementsText(*v, "int64");
  }
  if (const auto* v = std::get_if<std::vector<double>>(&value)) {
    return ElementsText(*v, "float64");
  }
  if (const auto* v = std::get_if<std::vector<float>>(&value)) {
    return ElementsText(*v, "float32");
  }
  if (const auto* list = std::get_if<EncodableList>(&value)) {
    std::string out = "[";
    for (const EncodableValue& item : *list) {
      if (out.size() > 1) out += ", ";
      out += ValueText(item);
      // Stops adding items once the text passes the limit, but the closing bracket is still added;
      // DescribeHostMessage then cuts the final line to length.
      if (out.size() > kMaxEventTextLength) break;
    }
    return out + "]";
  }
  if (const auto* map = std::get_if<EncodableMap>(&value)) {
    std::string out = "{";
    for (const auto& [key, item] : *map) {
      if (out.size() > 1) out += ", ";
      out += ValueText(key) + ": " + ValueText(item);
      if (out.size() > kMaxEventTextLength) break;
    }
    return out + "}";
  }
  return "<custom value>";
}

// Accepts both integer widths, since the codec may carry the same number as either one; any other
// type counts as absent.
std::optional<int64_t> IntegerEntry(const EncodableMap& map, const char* key) {
  const auto found = map.find(EncodableValue(key));
  if (found == map.end()) return std::nullopt;
  if (const auto* i = std::get_if<int32_t>(&found->second)) return *i;
  if (const auto* l = std::get_if<int64_t>(&found->second)) return *l;
  return std::nullopt;
}

const std::string* StringEntry(const EncodableMap& map, const char* key) {
  const auto found = map.find(EncodableValue(key));
  return found == map.end() ? nullptr
                            : std::get_if<std::string>(&found->second);
}

const double* DoubleEntry(const EncodableMap& map, const char* key) {
  const auto found = map.find(EncodableValue(key));
  return found == map.end() ? nullptr : std::get_if<double>(&found->second);
}

// The two event shapes of the manual-controls channel, shortened; any other
// value is written out in full.
std::string EventText(const EncodableValue& event) {
  const auto* map = std::get_if<EncodableMap>(&event);
  if (map == nullptr) return ValueText(event);
  const std::string* method = StringEntry(*map, "method");
  const std::optional<int64_t> device = IntegerEntry(*map, "deviceId");
  if (method != nullptr && device && *method == "onAxisEvent") {
    const std::optional<int64_t> axis = IntegerEntry(*map, "axisId");
    const double* value = DoubleEntry(*map, "value");
    // Exactly the four keys method, deviceId, axisId and value are required. {method:
    // "onAxisEvent", deviceId: 0, axisId: 11, value: 0.5} becomes "onAxisEvent dev 0 axis 11 value
    // 0.500", while a fifth key or an integer value falls through to the full text.
    if (axis && value != nullptr && map->size() == 4) {
      return "onAxisEvent dev " + std::to_string(*device) + " axis " +
             std::to_string(*axis) + " value " + FormatDouble(*value);
    }
  }
  if (method != nullptr && device && *method == "onButtonEvent") {
    const std::optional<int64_t> key = IntegerEntry(*map, "keyCode");
    const std::string* action = StringEntry(*map, "action");
    // Again exactly four keys: {method: "onButtonEvent", deviceId: 3, keyCode: 96, action: "up"}
    // becomes "onButtonEvent dev 3 key 96 up".
    if (key && action != nullptr && map->size() == 4) {
      return "onButtonEvent dev " + std::to_string(*device) + " key " +
             std::to_string(*key) + " " + *action;
    }
  }
  return ValueText(event);
}

// Collects the text of whichever case the codec reports while decoding one response envelope; the
// caller then reads it back through text.
class DescribingResult : public flutter::MethodResult<EncodableValue> {
 public:
  std::string text;

 protected:
  void SuccessInternal(const EncodableValue* result) override {
    text = result == nullptr ? "null" : EventText(*result);
  }
  void ErrorInternal(const std::string& code, const std::string& message,
                     const EncodableValue* details) override {
    text = "error " + code + ": " + message;
    if (details != nullptr && !details->IsNull()) {
      text += " " + ValueText(*details);
    }
  }
  // Gives the same text as an empty message.
  void NotImplementedInternal() override { text = "end of stream"; }
};

}  // namespace

std::string DescribeHostMessage(const uint8_t* data, size_t size) {
  DescribingResult result;
  std::string text;
  // An empty message is how an event channel ends its stream, so it is not decoded.
  if (size == 0 || data == nullptr) {
    text = "end of stream";
  } else if (flutter::StandardMethodCodec::GetInstance()
                 .DecodeAndProcessResponseEnvelope(data, size, &result)) {
    text = result.text;
  } else {
    // Bytes that are neither a success nor an error envelope are reported by size only, for
    // example "<7 bytes, not an envelope>".
    text = "<" + std::to_string(size) + " bytes, not an envelope>";
  }
  if (text.size() > kMaxEventTextLength) {
    // Leaves room for the three dots. A 150-byte text is cut to 97 bytes plus "...", 100 in all,
    // or to fewer when byte 97 falls inside a multi-byte character.
    size_t cut = kMaxEventTextLength - 3;
    // Never split a UTF-8 sequence: back up over continuation bytes.
    while (cut > 0 && (static_cast<uint8_t>(text[cut]) & 0xC0) == 0x80) --cut;
    text.resize(cut);
    text += "...";
  }
  return text;
}

}  // namespace flutter_standin
