// Preparsed data of a descriptor's game-pad or joystick collection, made by
// the HID parser driver (hidparse.sys) the way the HID class driver makes it
// for a connected device.
#ifndef TOOLS_REPLAY_HID_COLLECTION_H_
#define TOOLS_REPLAY_HID_COLLECTION_H_

#include <string>
#include <vector>

#include "platform/windows_types.h"

namespace replay {

struct GamepadCollection {
  USAGE usage = 0;  // 5 for a game pad, 4 for a joystick (page 1)
  std::vector<BYTE> preparsed_data;
  // What raw input hands over per report, report ID byte included.
  USHORT input_report_length = 0;
};

enum class BuildResult {
  kOk,
  kBadDescriptor,  // the parser rejects it, or it has no such collection
  kNoParser,       // hidparse.sys cannot be loaded here
};

// The first top-level collection of usage page 1, usage 5 or 4. When the
// descriptor has several top-level collections, each is cut out and parsed
// alone, as Windows would expose each as a device of its own.
BuildResult BuildGamepadCollection(const std::vector<BYTE>& descriptor,
                                   GamepadCollection* collection,
                                   std::string* error);

}  // namespace replay

#endif  // TOOLS_REPLAY_HID_COLLECTION_H_
