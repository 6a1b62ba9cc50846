// What the HID parser makes of a real controller's descriptor in the shared
// corpus (descriptors/<name>.caps.txt, written by the corpus's validator):
// the capabilities that Windows hands out for its game-pad or joystick
// collection.
#ifndef TESTS_SUPPORT_CORPUS_CAPS_H_
#define TESTS_SUPPORT_CORPUS_CAPS_H_

#include <cstdint>
#include <string>
#include <vector>

#include "tests/support/windows_test_types.h"

namespace ostrel::test {

struct CorpusCaps {
  std::uint32_t input_report_length = 0;
  std::uint32_t preparsed_length = 0;
  std::uint16_t button_caps = 0;  // NumberInputButtonCaps
  std::uint16_t max_usage_list_length = 0;
  // Whether the descriptor declares report IDs.
  bool has_report_ids = true;
  // In the order HidP_GetValueCaps returns them.
  std::vector<HIDP_VALUE_CAPS> value_caps;
};

// Reads the caps file at `path`. False, with the reason in `error`, when it
// has no game-pad or joystick collection or does not read as expected.
bool ReadCorpusCaps(const std::string& path, CorpusCaps* caps,
                    std::string* error);

// Small text helpers for the corpus's files.
bool ReadLines(const std::string& path, std::vector<std::string>* lines);
bool StartsWith(const std::string& text, const std::string& prefix);
std::vector<std::string> Words(const std::string& line);

}  // namespace ostrel::test

#endif  // TESTS_SUPPORT_CORPUS_CAPS_H_
