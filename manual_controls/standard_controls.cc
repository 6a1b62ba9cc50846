#include "manual_controls/standard_controls.h"

bool FindMappingKey(std::string_view key, StandardControl* control) {
  for (const StandardControlName& name : kStandardControlNames) {
    if (key == name.mapping_key) {
      *control = name.control;
      return true;
    }
  }
  return false;
}
