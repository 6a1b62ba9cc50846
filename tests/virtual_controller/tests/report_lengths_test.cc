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

// Corpus directory from the command line, set in main before RUN_ALL_TESTS so every corpus case
// can read it.
std::string g_corpus;

// Reads a whole file in binary mode. A missing file yields an empty string, which the callers'
// assertions then catch as "no descriptor bytes" or as no report lines.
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
    // The prefix checked above, " report id 0x", is 13 characters long, so the ID's two hex digits
    // sit at offsets 13 and 14; in the example above, "01" gives ID 1.
    const int id = std::stoi(line.substr(13, 2), nullptr, 16);
    const std::size_t input = line.find(" input ");
    // " input " is 7 characters, so stoul starts at the count and stops at the following space; in
    // the example it reads 64.
    const unsigned long length = std::stoul(line.substr(input + 7));
    // IDs with only output or feature data have input length 0 and are left out, matching
    // AllLengths, which also keeps only non-zero lengths.
    if (length > 0) lengths[id] = length;
  }
  return lengths;
}

// One hand-made descriptor. lengths is compared only when ok is true, so failing cases check only
// that the descriptor is refused.
struct LengthsCase {
  const char* name;
  std::vector<unsigned char> descriptor;
  bool ok;
  std::map<int, unsigned long> lengths;  // report ID -> bytes, when ok
};

// Probes every possible report ID byte and keeps the non-zero input lengths, giving a map that can
// be compared with the expected one.
std::map<int, unsigned long> AllLengths(const ReportLengths& lengths) {
  std::map<int, unsigned long> all;
  for (int id = 0; id < 256; ++id) {
    const unsigned long length =
        InputReportLength(lengths, static_cast<unsigned char>(id));
    if (length > 0) all[id] = length;
  }
  return all;
}

// Small hand-made descriptors for the items that change report lengths and
// for malformed input, which must be refused without reading past the end.
TEST(ComputeReportLengths, ItemsThatShapeReportsAndMalformedDescriptors) {
  // Worked numbers for the first three cases. First: size 8 times count 3 is 24 bits, plus one
  // 4-bit field is 28 bits, rounded up to 4 bytes. Second: ID 2 keeps size 8 with count 5, so 5
  // bytes plus the ID byte gives 6. Third: Pop undoes the ID 2 and 16-bit size set after Push, so
  // the input lands in ID 1 with 8 bits times 1, plus the ID byte: 2.
  const std::vector<LengthsCase> cases = {
      {"no IDs: 3 bytes and a 4-bit field round up to 4",
       {0x75, 0x08, 0x95, 0x03, 0x81, 0x02, 0x75, 0x04, 0x95, 0x01, 0x81, 0x02},
       true,
       {{0, 4}}},
      {"IDs count the ID byte; output and feature items do not count",
       {0x85, 0x01, 0x75, 0x08, 0x95, 0x02, 0x81, 0x02, 0x91, 0x02, 0xB1, 0x02,
        0x85, 0x02, 0x95, 0x05, 0x81, 0x02},
       true,
       {{1, 3}, {2, 6}}},
      {"Pop restores size, count and ID",
       {0x85, 0x01, 0x75, 0x08, 0x95, 0x01, 0xA4, 0x85, 0x02, 0x75, 0x10, 0xB4,
        0x81, 0x02},
       true,
       {{1, 2}}},
      {"long item skipped whole",
       {0xFE, 0x02, 0x10, 0x81, 0x02, 0x75, 0x08, 0x95, 0x01, 0x81, 0x02},
       true,
       {{0, 1}}},
      {"4-byte data",
       {0x77, 0x08, 0, 0, 0, 0x97, 0x02, 0, 0, 0, 0x81, 0x02},
       true,
       {{0, 2}}},
      {"trailing zero byte (an empty main item)",
       {0x75, 0x08, 0x95, 0x01, 0x81, 0x02, 0x00},
       true,
       {{0, 1}}},
      {"cut inside an item", {0x75, 0x08, 0x95}, false, {}},
      {"cut inside 4-byte data", {0x77, 0x08, 0x00}, false, {}},
      {"cut inside a long item", {0xFE, 0x05, 0x10, 0x00}, false, {}},
      {"Report ID 0", {0x85, 0x00}, false, {}},
      {"Pop without Push", {0xB4}, false, {}},
      {"more input than a report holds",
       {0x77, 0xFF, 0xFF, 0xFF, 0xFF, 0x97, 0xFF, 0xFF, 0xFF, 0xFF, 0x81, 0x02},
       false,
       {}},
      {"input bits summing past a report",
       {0x75, 0xFF, 0x96, 0xFF, 0x07, 0x81, 0x02, 0x81, 0x02},
       false,
       {}},
  };
  // Each case gets a fresh ReportLengths. On refusal its contents are not examined.
  for (const LengthsCase& c : cases) {
    ReportLengths lengths;
    EXPECT_EQ(ComputeReportLengths(
                  c.descriptor.data(),
                  static_cast<unsigned long>(c.descriptor.size()), &lengths),
              c.ok)
        << c.name;
    if (c.ok) {
      EXPECT_EQ(AllLengths(lengths), c.lengths) << c.name;
    }
  }
}

TEST(InputReportLength, NoReportWithoutInputAndNoIdZeroWhenIdsAreUsed) {
  // Input declared before the first Report ID belongs to no valid report.
  const std::vector<unsigned char> descriptor = {0x75, 0x08, 0x95, 0x01, 0x81,
                                                 0x02, 0x85, 0x03, 0x81, 0x02};
  ReportLengths lengths;
  ASSERT_TRUE(ComputeReportLengths(
      descriptor.data(), static_cast<unsigned long>(descriptor.size()),
      &lengths));
  // The later Report ID 3 makes the whole descriptor use IDs, so the earlier 8-bit input yields no
  // ID 0 report.
  EXPECT_TRUE(lengths.uses_report_ids);
  EXPECT_EQ(InputReportLength(lengths, 0), 0ul);
  // ID 3 inherits size 8 and count 1: one data byte plus the ID byte gives 2.
  EXPECT_EQ(InputReportLength(lengths, 3), 2ul);
  // An ID never declared has length 0.
  EXPECT_EQ(InputReportLength(lengths, 4), 0ul);
}

// Each parameter names a device whose <name>.hex descriptor and <name>.caps.txt hidparse output
// sit under <corpus>/descriptors.
class CorpusDescriptor : public testing::TestWithParam<const char*> {};

TEST_P(CorpusDescriptor, InputLengthsMatchWinesParser) {
  const std::string name = GetParam();
  Bytes descriptor;
  std::string error;
  ASSERT_TRUE(
      ParseDescriptorText(ReadFile(g_corpus + "/descriptors/" + name + ".hex"),
                          &descriptor, &error))
      << error;
  const std::map<int, unsigned long> wine = WineInputLengths(
      ReadFile(g_corpus + "/descriptors/" + name + ".caps.txt"));
  // Guards against a missing or unreadable caps file, which would otherwise pass against an empty
  // map of our own.
  ASSERT_FALSE(wine.empty()) << "no report lines in " << name << ".caps.txt";

  ReportLengths lengths;
  ASSERT_TRUE(ComputeReportLengths(
      descriptor.data(), static_cast<unsigned long>(descriptor.size()),
      &lengths));
  // Our lengths are converted to Wine's convention before comparing, so both maps are keyed by
  // report ID and count the ID byte.
  std::map<int, unsigned long> ours;
  for (int id = 0; id < 256; ++id) {
    const unsigned long length =
        InputReportLength(lengths, static_cast<unsigned char>(id));
    // Without IDs the device sends no ID byte; Wine counts the 0 in front.
    if (length > 0) ours[id] = length + (lengths.uses_report_ids ? 0 : 1);
  }
  EXPECT_EQ(ours, wine);
}

// Every name listed here needs both of its files in the corpus directory.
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
  // InitGoogleTest has already removed the gtest flags it recognises from argv, so only the
  // program name and the corpus directory should remain.
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <corpus dir> [gtest flags]\n", argv[0]);
    return 2;
  }
  // Must be set before RUN_ALL_TESTS, since the corpus tests read it when they run.
  vhid::g_corpus = argv[1];
  return RUN_ALL_TESTS();
}
