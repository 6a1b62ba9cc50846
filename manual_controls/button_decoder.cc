// Buttons: the usages held in a report to press and release events.
#include <algorithm>
#include <cstdint>
#include <vector>

#include "manual_controls/gamepad_handler.h"
#include "manual_controls/hid_usages.h"

namespace {

struct ButtonKey {
  USAGE usage;
  int32_t key_code;
};

// Android key-event numbers. The button C and Z codes (98, 101) are never
// produced, and select and start are 109 and 108 in that order.
constexpr ButtonKey kButtonKeys[] = {
    {1, 96},    // A
    {2, 97},    // B
    {3, 99},    // X
    {4, 100},   // Y
    {5, 102},   // left shoulder
    {6, 103},   // right shoulder
    {7, 104},   // left trigger button
    {8, 105},   // right trigger button
    {9, 109},   // select
    {10, 108},  // start
    {11, 106},  // left thumb-stick button
    {12, 107},  // right thumb-stick button
};

}  // namespace

int32_t MapButtonUsage(USAGE usage) {
  for (const ButtonKey& entry : kButtonKeys) {
    if (entry.usage == usage) return entry.key_code;
  }
  return -1;
}

void GamepadHandler::DecodeButtons(BYTE* report, ULONG report_length,
                                   GamepadDevice& device,
                                   std::vector<USAGE>& usages) {
  const ULONG list_length = device.button_list_length;
  if (list_length == 0) return;
  const auto preparsed =
      reinterpret_cast<PHIDP_PREPARSED_DATA>(device.preparsed_data.data());

  std::vector<USAGE>& current = usages;
  current.assign(list_length, 0);
  ULONG count = list_length;
  // A report without buttons (another report ID, such as a battery report)
  // fails the parse; reading it as "nothing held" would release every
  // button that is still down.
  if (hid_parser_.HidP_GetUsages(HidP_Input, kButtonPage, 0, current.data(),
                                 &count, preparsed,
                                 reinterpret_cast<PCHAR>(report),
                                 report_length) != HIDP_STATUS_SUCCESS) {
    return;
  }
  // Entries the parser claims beyond the list are empty ones: usage 0.
  if (count > list_length) {
    current.push_back(0);
  } else {
    current.resize(count);
  }
  std::sort(current.begin(), current.end());
  current.erase(std::unique(current.begin(), current.end()), current.end());

  if (device.initialized) {
    for (USAGE usage : current) {
      const int32_t key_code = MapButtonUsage(usage);
      if (key_code >= 0 && !std::binary_search(device.pressed.begin(),
                                               device.pressed.end(), usage)) {
        SendButtonEvent(device.device_id, key_code, true);
      }
    }
    for (USAGE usage : device.pressed) {
      const int32_t key_code = MapButtonUsage(usage);
      if (key_code >= 0 &&
          !std::binary_search(current.begin(), current.end(), usage)) {
        SendButtonEvent(device.device_id, key_code, false);
      }
    }
  }
  // Held buttons without a key code are tracked like the others.
  if (!std::equal(current.begin(), current.end(), device.pressed.begin(),
                  device.pressed.end())) {
    device.pressed.assign(current.begin(), current.end());
  }
}
