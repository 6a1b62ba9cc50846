// A real controller from the shared corpus, as the seed generator needs it:
// the capabilities that Windows hands out for its game-pad or joystick
// collection (from the validator's .caps.txt), and its recorded reports
// with what the HID parser read from each (from reports/).
#ifndef FUZZ_CORPUS_DEVICE_H_
#define FUZZ_CORPUS_DEVICE_H_

#include <cstdint>
#include <string>
#include <vector>

#include "fuzz/packet_script.h"

namespace ostrel::fuzz {

struct CorpusReport {
  // What raw input hands over: report ID byte first (0 without IDs), zero
  // padded to the collection's input report length.
  std::vector<std::uint8_t> bytes;
  ReportAnswers answers;
};

struct CorpusDevice {
  std::string name;
  std::uint32_t input_report_length = 0;
  std::uint32_t preparsed_length = 0;
  std::uint16_t button_caps = 0;
  std::uint16_t max_usage_list_length = 0;
  std::vector<ValueCapScript> value_caps;  // in the order the parser returns
  std::vector<CorpusReport> reports;       // empty when none was recorded
};

// Reads descriptors/<name>.caps.txt and, when they exist,
// reports/<name>.txt and reports/<name>.wine_decode.txt under `corpus`.
// False, with the reason in `error`, when the device has no game-pad or
// joystick collection or a file does not read as expected.
bool ReadCorpusDevice(const std::string& corpus, const std::string& name,
                      CorpusDevice* device, std::string* error);

}  // namespace ostrel::fuzz

#endif  // FUZZ_CORPUS_DEVICE_H_
