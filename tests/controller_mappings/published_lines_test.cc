// The published SDL lines for the corpus's pads (someone else's reading of
// them) against the built-in table, on each pad's real descriptor: they
// agree except where a table below says why they differ.
#include <gtest/gtest.h>

#include <optional>
#include <set>
#include <string>
#include <vector>

#include "manual_controls/standard_layout.h"
#include "tests/controller_mappings/corpus_layout_device.h"
#include "tests/support/corpus_caps.h"

namespace ostrel::test {
namespace {

using flutter::EncodableMap;
using flutter::EncodableValue;

// Device path passed with every pairing that uses the xbox_xinput_hid descriptor, whatever that
// pairing's product id; all other pairings pass an empty path.
constexpr char16_t kXInputPath[] = u"\\\\?\\HID#VID_045E&PID_028E&IG_00#1";

// The descriptors a published line's ids stand for.
struct Pairing {
  // Ids as the published line's GUID carries them; a line is compared for a pairing only when both
  // vendor and product are equal.
  uint16_t vendor;
  uint16_t product;
  // Corpus descriptor names, each compared separately, so one line can yield several comparisons.
  std::vector<std::string> descriptors;
  std::u16string path;
};

// Built once on first call and shared; several product ids map to the same descriptors, so one
// descriptor is checked against the lines of each of those ids.
const std::vector<Pairing>& Pairings() {
  static const std::vector<Pairing> pairings = {
      {0x054C, 0x0268, {"ds3_usb"}, u""},
      {0x054C, 0x05C4, {"ds4_usb", "ds4_bt"}, u""},
      {0x054C, 0x09CC, {"ds4_usb", "ds4_bt"}, u""},
      {0x054C, 0x0CE6, {"dualsense_usb", "dualsense_bt"}, u""},
      {0x057E, 0x2009, {"switch_pro_usb", "switch_pro_bt"}, u""},
      {0x045E, 0x028E, {"xbox_xinput_hid"}, kXInputPath},
      {0x045E, 0x02D1, {"xbox_xinput_hid"}, kXInputPath},
      {0x045E, 0x02DD, {"xbox_xinput_hid"}, kXInputPath},
      {0x045E, 0x02EA, {"xbox_xinput_hid"}, kXInputPath},
      {0x045E, 0x02FF, {"xbox_xinput_hid"}, kXInputPath},
      {0x045E, 0x0B12, {"xbox_xinput_hid"}, kXInputPath},
      {0x045E, 0x02E0, {"xbox_one_s_bt", "xbox_wireless_bt_legacy"}, u""},
      {0x045E, 0x02FD, {"xbox_one_s_bt", "xbox_wireless_bt_legacy"}, u""},
      {0x045E, 0x0B13, {"xbox_one_s_bt", "xbox_wireless_bt_legacy"}, u""},
  };
  return pairings;
}

// Where the published line and the table part, and why the table is right.
struct KnownDifference {
  // product and descriptor together select an entry; vendor is not part of the match.
  uint16_t product;
  std::string descriptor;
  // Layout keys expected to differ, in the order of kStandardControlNames, since Differences lists
  // them in that order and the test compares whole vectors.
  std::vector<std::string> controls;
  // Printed with any mismatch, so a failure carries the explanation.
  std::string reason;
};

// The lists and reasons below are built on each call, but known is filled from them only on the
// first; for 0x02FF the two XInput reasons are joined with a space.
const std::vector<KnownDifference>& KnownDifferences() {
  const std::vector<std::string> ds3_all = {"a",
                                            "b",
                                            "x",
                                            "y",
                                            "leftShoulder",
                                            "rightShoulder",
                                            "leftTrigger",
                                            "rightTrigger",
                                            "back",
                                            "start",
                                            "leftStick",
                                            "rightStick",
                                            "dpadUp",
                                            "dpadDown",
                                            "dpadLeft",
                                            "dpadRight",
                                            "guide",
                                            "rightY"};
  const std::vector<std::string> xbox_bluetooth = {
      "x",           "y",     "leftShoulder", "rightShoulder",
      "leftTrigger", "back",  "start",        "leftStick",
      "rightStick",  "guide", "rightX",       "rightY"};
  const std::string ds3_reason =
      "The published line numbers a DualShock 3 behind another driver: its "
      "a:b2 is button 3, which this descriptor makes R3; it has a hat and "
      "six axes, where this descriptor has the D-pad as buttons 5 to 8 and "
      "four axes (X, Y, Z, Rz). Cross is button 15 here, as Chromium's and "
      "Linux's DualShock 3 mappings also read it.";
  const std::string xinput_reason =
      "The published line has separate triggers on a2 and a5, but the XInput "
      "collection (its descriptor and the preparsed data Windows made of "
      "it) has five axes and both triggers on Z, resting in the middle: a5 "
      "does not exist and a2 alone is both triggers.";
  const std::string xinput_guide_reason =
      "Also guide:b10, which is unsettled: the 10-button XInput collections "
      "do not report the Guide button (SDL's raw-input driver adds one of "
      "its own, read through XInput, only to those), but this one declares "
      "16 buttons, and no source at hand shows which of them, if any, is "
      "Guide. The table leaves Guide out rather than name a button that may "
      "never move.";
  const std::string bluetooth_reason =
      "The published line is the first firmware's layout (XInput's button "
      "order, triggers Z/Rz, right stick Rx/Ry), which the table also has "
      "and which agrees on xbox_wireless_bt_legacy. This descriptor is the "
      "2016 firmware's: X and Y are buttons 4 and 5, View is AC Back, the "
      "right stick Z/Rz and the triggers Brake and Accelerator, as the "
      "Android CTS key tests in the corpus press them.";
  static const std::vector<KnownDifference> known = {
      {0x0268, "ds3_usb", ds3_all, ds3_reason},
      {0x02D1,
       "xbox_xinput_hid",
       {"leftTrigger", "rightTrigger"},
       xinput_reason},
      {0x02DD,
       "xbox_xinput_hid",
       {"leftTrigger", "rightTrigger"},
       xinput_reason},
      {0x02FF,
       "xbox_xinput_hid",
       {"leftTrigger", "rightTrigger", "guide"},
       xinput_reason + " " + xinput_guide_reason},
      {0x02E0, "xbox_one_s_bt", xbox_bluetooth, bluetooth_reason},
      {0x02FD, "xbox_one_s_bt", xbox_bluetooth, bluetooth_reason},
      {0x0B13, "xbox_one_s_bt", xbox_bluetooth, bluetooth_reason},
  };
  return known;
}

// Renders one control's entry as key=value pairs in map order, so two layouts compare as text; an
// absent layout reads "no layout" and a missing control "absent", which differ from each other and
// from any entry. The entry must hold a map with string keys, or std::get throws; values that are
// neither int32 nor string are shown as true.
std::string Describe(const EncodableMap* layout, const std::string& control) {
  if (layout == nullptr) return "no layout";
  const auto found = layout->find(EncodableValue(control));
  if (found == layout->end()) return "absent";
  std::string text;
  for (const auto& [key, value] : std::get<EncodableMap>(found->second)) {
    text += std::get<std::string>(key) + "=";
    if (const auto* number = std::get_if<int32_t>(&value)) {
      text += std::to_string(*number);
    } else if (const auto* word = std::get_if<std::string>(&value)) {
      text += *word;
    } else {
      text += "true";
    }
    text += " ";
  }
  return text;
}

// Lists every standard control whose rendering differs, in kStandardControlNames order. When
// neither side has a layout, both read "no layout" and nothing differs; when only one has, every
// control differs.
std::vector<std::string> Differences(
    const std::optional<EncodableMap>& ours,
    const std::optional<EncodableMap>& theirs) {
  std::vector<std::string> differing;
  for (const StandardControlName& name : kStandardControlNames) {
    const std::string control = name.layout_key;
    const std::string a = Describe(ours ? &*ours : nullptr, control);
    const std::string b = Describe(theirs ? &*theirs : nullptr, control);
    if (a != b) differing.push_back(control);
  }
  return differing;
}

// Each parsed Windows line whose ids match a pairing is loaded alone into a fresh database, then
// both databases build a layout for the same corpus device, so any difference comes from the line
// set against the built-in table.
TEST(PublishedLinesTest, AgreeWithTheTableButWhereKnown) {
  std::vector<std::string> lines;
  ASSERT_TRUE(ReadLines(
      std::string(OSTREL_CORPUS_DIR) + "/mappings/sdl_windows_lines.txt",
      &lines));
  const MappingDatabase builtin;
  int compared = 0;
  for (const std::string& line : lines) {
    const ParsedLine parsed = ParseMappingLine(line);
    // Lines for other drivers or platforms, comments and bad lines are passed over, not failed.
    if (parsed.outcome != LineOutcome::kMapping) continue;
    for (const Pairing& pairing : Pairings()) {
      if (pairing.vendor != parsed.device.vendor ||
          pairing.product != parsed.device.product) {
        continue;
      }
      MappingDatabase published;
      published.AddFile("published", line, false);
      for (const std::string& descriptor : pairing.descriptors) {
        const LayoutDevice device = CorpusLayoutDevice(
            descriptor, pairing.vendor, pairing.product, pairing.path);
        const std::optional<EncodableMap> ours =
            StandardLayout(builtin, device);
        const std::optional<EncodableMap> theirs =
            StandardLayout(published, device);
        ++compared;
        std::vector<std::string> expected;
        std::string reason;
        // No matching entry leaves expected empty, so any difference fails; if several entries
        // matched, the last one would win.
        for (const KnownDifference& known : KnownDifferences()) {
          if (known.product == pairing.product &&
              known.descriptor == descriptor) {
            expected = known.controls;
            reason = known.reason;
          }
        }
        const std::vector<std::string> differing = Differences(ours, theirs);
        std::string detail;
        for (const std::string& control : differing) {
          detail += "\n  " + control + ": table " +
                    Describe(ours ? &*ours : nullptr, control) +
                    "| published " +
                    Describe(theirs ? &*theirs : nullptr, control);
        }
        EXPECT_EQ(differing, expected)
            << reason << "\n"
            << parsed.mapping.name << " " << std::hex << pairing.product
            << " on " << descriptor << detail;
      }
    }
  }
  // Counts one for each line, pairing and descriptor compared, so a corpus file that stops
  // yielding matching lines fails here instead of passing with nothing checked.
  EXPECT_EQ(compared, 20);
}

}  // namespace
}  // namespace ostrel::test
