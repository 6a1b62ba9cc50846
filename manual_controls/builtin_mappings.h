// The controllers the host knows without a mapping file.
#ifndef MANUAL_CONTROLS_BUILTIN_MAPPINGS_H_
#define MANUAL_CONTROLS_BUILTIN_MAPPINGS_H_

#include <cstddef>
#include <cstdint>

// One known controller: its ids, the name the layout gives it, and its
// mapping in the mapping-line format (`key:value,...`).
struct BuiltinMapping {
  uint16_t vendor;
  uint16_t product;
  const char* name;
  const char* mapping;
};

// In the order they are tried: the first entry whose ids match and whose
// every input the device has is the one.
extern const BuiltinMapping kBuiltinMappings[];
extern const std::size_t kBuiltinMappingCount;

// The game-pad collection that Windows makes for every XInput pad (its
// interface path holds "IG_"), whoever made the pad.
extern const BuiltinMapping kXInputCollectionMapping;

#endif  // MANUAL_CONTROLS_BUILTIN_MAPPINGS_H_
