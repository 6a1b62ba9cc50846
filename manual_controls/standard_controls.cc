#include "manual_controls/standard_controls.h"

#include <array>

namespace {

// A key's slot in the lookup table: its length and its first and last
// letters tell the 21 keys apart, so that a lookup compares one name at
// most (a line has twenty-odd keys, and every file line is read this way).
constexpr std::size_t kSlots = 64;
constexpr std::uint8_t kNoSlot = 0xFF;

constexpr std::size_t Slot(std::string_view key) {
  return (key.size() * 2 + static_cast<unsigned char>(key.front()) * 5 +
          static_cast<unsigned char>(key.back())) %
         kSlots;
}

constexpr std::array<std::uint8_t, kSlots> BuildSlots() {
  std::array<std::uint8_t, kSlots> slots{};
  for (std::uint8_t& slot : slots) slot = kNoSlot;
  for (std::size_t i = 0; i < kStandardControlCount; ++i) {
    slots[Slot(kStandardControlNames[i].mapping_key)] =
        static_cast<std::uint8_t>(i);
  }
  return slots;
}

constexpr std::array<std::uint8_t, kSlots> kSlotNames = BuildSlots();

// Every key has a slot of its own.
constexpr bool EverySlotHoldsItsKey() {
  for (std::size_t i = 0; i < kStandardControlCount; ++i) {
    if (kSlotNames[Slot(kStandardControlNames[i].mapping_key)] != i) {
      return false;
    }
  }
  return true;
}
static_assert(EverySlotHoldsItsKey(), "two mapping keys share a slot");

}  // namespace

bool FindMappingKey(std::string_view key, StandardControl* control) {
  if (key.empty()) return false;
  const std::uint8_t index = kSlotNames[Slot(key)];
  if (index == kNoSlot || key != kStandardControlNames[index].mapping_key) {
    return false;
  }
  *control = kStandardControlNames[index].control;
  return true;
}
