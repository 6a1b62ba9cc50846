/*
 * Keeps the controllers announced by device events, keyed by device id, and renders them as text
 * lines. Apply decodes one message as a success envelope of the standard method codec. It expects
 * a map with a string "method" and an int32 "deviceId", then adds, names or removes that entry.
 * Lines lists whatever entries are current at the time of the call.
 */
#include "engine/controller_list.h"

#include <flutter/encodable_value.h>
#include <flutter/method_result.h>
#include <flutter/standard_method_codec.h>

#include <cstdio>
#include <optional>
#include <variant>

namespace flutter_standin {
namespace {

using flutter::EncodableMap;
using flutter::EncodableValue;

// Captures the value of a success envelope. An error or not-implemented envelope leaves value
// empty, so Apply ignores it.
class ResultOf : public flutter::MethodResult<EncodableValue> {
 public:
  std::optional<EncodableValue> value;

 protected:
  void SuccessInternal(const EncodableValue* result) override {
    if (result != nullptr) value = *result;
  }
  void ErrorInternal(const std::string&, const std::string&,
                     const EncodableValue*) override {}
  void NotImplementedInternal() override {}
};

// Null when the key is absent or holds another type, so a deviceId encoded as a 64-bit integer is
// not found.
template <typename T>
const T* Entry(const EncodableMap& map, const char* key) {
  const auto found = map.find(EncodableValue(key));
  return found == map.end() ? nullptr : std::get_if<T>(&found->second);
}

}  // namespace

void ControllerList::Apply(const uint8_t* data, size_t size) {
  if (data == nullptr || size == 0) return;
  ResultOf result;
  if (!flutter::StandardMethodCodec::GetInstance()
           .DecodeAndProcessResponseEnvelope(data, size, &result) ||
      !result.value.has_value()) {
    return;
  }
  const auto* map = std::get_if<EncodableMap>(&*result.value);
  if (map == nullptr) return;
  const auto* method = Entry<std::string>(*map, "method");
  const auto* id = Entry<int32_t>(*map, "deviceId");
  if (method == nullptr || id == nullptr) return;
  if (*method == "onDeviceAdded") {
    // Creates the entry or reuses an existing one. A repeated add updates the ids but keeps any
    // name already set.
    Controller& controller = controllers_[*id];
    const auto* vendor = Entry<int32_t>(*map, "vendorId");
    const auto* product = Entry<int32_t>(*map, "productId");
    controller.vendor_id = vendor != nullptr ? *vendor : 0;
    controller.product_id = product != nullptr ? *product : 0;
  } else if (*method == "onDeviceNamed") {
    const auto* name = Entry<std::string>(*map, "name");
    const auto found = controllers_.find(*id);
    // A name for an id that was never added is dropped rather than creating an entry.
    if (name != nullptr && found != controllers_.end()) {
      found->second.name = *name;
    }
  } else if (*method == "onDeviceRemoved") {
    controllers_.erase(*id);
  }
}

std::vector<std::string> ControllerList::Lines() const {
  std::vector<std::string> lines;
  for (const auto& [id, controller] : controllers_) {
    char ids[32];
    // Ids are masked to 16 bits: vendor 0x054C prints as "054c", and -1 as "ffff".
    std::snprintf(ids, sizeof(ids), "%04x:%04x",
                  static_cast<unsigned>(controller.vendor_id) & 0xFFFFu,
                  static_cast<unsigned>(controller.product_id) & 0xFFFFu);
    lines.push_back(
        std::to_string(id) + "  " +
        (controller.name.empty() ? "(no name yet)" : controller.name) + "  " +
        ids);
  }
  return lines;
}

}  // namespace flutter_standin
