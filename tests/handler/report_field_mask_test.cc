// Where Wine's real HID parser places the read fields of real pads' input
// reports: the bits that the identical-report skip compares. Expected masks
// are read off each descriptor by hand (see the comments), not taken from
// the code under test.
#include "manual_controls/report_field_mask.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tools/replay/hid_collection.h"

namespace {

std::vector<BYTE> ReadHexDescriptor(const std::string& path) {
  std::ifstream file(path);
  std::vector<BYTE> bytes;
  std::string line;
  while (std::getline(file, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream words(line);
    std::string word;
    while (words >> word) {
      bytes.push_back(static_cast<BYTE>(std::stoul(word, nullptr, 16)));
    }
  }
  return bytes;
}

struct MaskCase {
  const char* descriptor;
  UCHAR report_id;
  std::vector<BYTE> bits;
};

class ReportFieldMaskTest : public testing::TestWithParam<MaskCase> {};

TEST_P(ReportFieldMaskTest, CoversTheReadFieldsOnly) {
  const MaskCase& c = GetParam();
  const char* corpus = std::getenv("OSTREL_CORPUS_DIR");
  ASSERT_NE(corpus, nullptr) << "OSTREL_CORPUS_DIR is not set";
  const std::vector<BYTE> descriptor = ReadHexDescriptor(
      std::string(corpus) + "/descriptors/" + c.descriptor + ".hex");
  ASSERT_FALSE(descriptor.empty());
  replay::GamepadCollection collection;
  std::string error;
  ASSERT_EQ(replay::BuildGamepadCollection(descriptor, &collection, &error),
            replay::BuildResult::kOk)
      << error;
  auto* preparsed =
      reinterpret_cast<PHIDP_PREPARSED_DATA>(collection.preparsed_data.data());
  HidParserApi& parser = DefaultHidParserApi();
  HIDP_CAPS caps{};
  ASSERT_EQ(parser.HidP_GetCaps(preparsed, &caps), HIDP_STATUS_SUCCESS);
  std::vector<HIDP_VALUE_CAPS> value_caps(caps.NumberInputValueCaps);
  USHORT count = caps.NumberInputValueCaps;
  ASSERT_EQ(parser.HidP_GetValueCaps(HidP_Input, value_caps.data(), &count,
                                     preparsed),
            HIDP_STATUS_SUCCESS);

  const std::vector<ReportFieldMask> masks =
      BuildReportFieldMasks(parser, preparsed, caps, value_caps);

  ASSERT_EQ(masks.size(), 1u);
  EXPECT_EQ(masks[0].report_id, c.report_id);
  EXPECT_EQ(masks[0].bits, c.bits);
}

std::vector<BYTE> Ds4UsbMask() {
  // [0] report ID 1; [1..4] X, Y, Z, Rz; [5] hat (low nibble) and buttons
  // 1-4; [6] buttons 5-12; [7] buttons 13-14 in bits 0-1, the vendor-defined
  // report counter in bits 2-7; [8..9] Rx, Ry; [10..63] vendor-defined
  // (timestamp, battery, motion, touch pad).
  std::vector<BYTE> bits(64, 0x00);
  for (int i : {0, 1, 2, 3, 4, 5, 6, 8, 9}) bits[i] = 0xFF;
  bits[7] = 0x03;
  return bits;
}

INSTANTIATE_TEST_SUITE_P(
    Corpus, ReportFieldMaskTest,
    testing::Values(MaskCase{"ds4_usb", 0x01, Ds4UsbMask()},
                    // No report IDs, so [0] is the zero that stands in for one;
                    // [1..10] X, Y, Rx, Ry, Z (16 bits each); [11..12] buttons
                    // 1-16; [13] the hat in the low nibble, a constant nibble
                    // above it; [14..15] constant padding.
                    MaskCase{"xbox_xinput_hid",
                             0x00,
                             {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                              0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x0F, 0x00, 0x00}}),
    [](const testing::TestParamInfo<MaskCase>& info) {
      return std::string(info.param.descriptor);
    });

}  // namespace
