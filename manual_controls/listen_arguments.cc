/*
 * Checks each layer by type with get_if, so any other shape yields false.
 */
#include "manual_controls/listen_arguments.h"

#include <variant>

bool AsksForExtendedStream(const flutter::EncodableValue* arguments) {
  if (arguments == nullptr) return false;
  const auto* map = std::get_if<flutter::EncodableMap>(arguments);
  if (map == nullptr) return false;
  const auto entry = map->find(flutter::EncodableValue("extended"));
  if (entry == map->end()) return false;
  // A non-bool "extended" value, such as 1, counts as false.
  const bool* extended = std::get_if<bool>(&entry->second);
  return extended != nullptr && *extended;
}
