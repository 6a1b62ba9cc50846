// Input report lengths computed from descriptors, against what Wine's own
// HID parser (hidparse.sys) found in the corpus descriptors.
//
// usage: vhid_report_lengths_test <corpus dir> [gtest flags]
#include "report_lengths.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "hex_text.h"

namespace vhid {
namespace {

std::string g_corpus;

std::string ReadFile(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

// " report id 0x01 -> collection 1  input 64 output 0 feature 0 bytes":
// hidparse's input length per report ID, the ID byte included (for a
// descriptor without IDs, the 0 byte that raw input puts in front).
std::map<int, unsigned long> WineInputLengths(const std::string& caps) {
  std::map<int, unsigned long> lengths;
  std::istringstream lines(caps);
  std::string line;
  while (std::getline(lines, line)) {
    if (line.rfind(" report id 0x", 0) != 0 ||
        line.find("->") == std::string::npos) {
      continue;
    }
    const int id = std::stoi(line.substr(13, 2), nullptr, 16);
    const std::size_t input = line.find(" input ");
    const unsigned long length = std::stoul(line.substr(input + 7));
    if (length > 0) lengths[id] = length;
  }
  return lengths;
}

class CorpusDescriptor : public testing::TestWithParam<const char*> {};

TEST_P(CorpusDescriptor, InputLengthsMatchWinesParser) {
  const std::string name = GetParam();
  Bytes descriptor;
  std::string error;
  ASSERT_TRUE(ParseDescriptorText(
      ReadFile(g_corpus + "/descriptors/" + name + ".hex"), &descriptor,
      &error))
      << error;
  const std::map<int, unsigned long> wine =
      WineInputLengths(ReadFile(g_corpus + "/descriptors/" + name + ".caps.txt"));
  ASSERT_FALSE(wine.empty()) << "no report lines in " << name << ".caps.txt";

  ReportLengths lengths;
  ASSERT_TRUE(ComputeReportLengths(descriptor.data(),
                                   static_cast<unsigned long>(descriptor.size()),
                                   &lengths));
  std::map<int, unsigned long> ours;
  for (int id = 0; id < 256; ++id) {
    const unsigned long length =
        InputReportLength(lengths, static_cast<unsigned char>(id));
    // Without IDs the device sends no ID byte; Wine counts the 0 in front.
    if (length > 0) ours[id] = length + (lengths.uses_report_ids ? 0 : 1);
  }
  EXPECT_EQ(ours, wine);
}

INSTANTIATE_TEST_SUITE_P(
    All, CorpusDescriptor,
    testing::Values("ds3_usb", "ds4_bt", "ds4_usb", "dualsense_bt",
                    "dualsense_usb", "frtec_raptor_mach2",
                    "logitech_wingman_force3d", "nexus_player_gamepad",
                    "ps3_buzz", "razer_raiju_mobile_bt", "razer_serval",
                    "saitek_gamepad_ff", "steam_controller_vendor",
                    "switch_pro_bt", "switch_pro_usb", "xbox_one_s_bt",
                    "xbox_wireless_bt_legacy", "xbox_xinput_hid",
                    "xskills_gc_adapter"));

}  // namespace
}  // namespace vhid

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <corpus dir> [gtest flags]\n", argv[0]);
    return 2;
  }
  vhid::g_corpus = argv[1];
  return RUN_ALL_TESTS();
}
