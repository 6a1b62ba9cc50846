// The layout of each built-in pad on its real descriptor: every standard
// control lands on the event that the pad's own documentation says carries
// it.
#include "manual_controls/standard_layout.h"

#include <flutter/standard_message_codec.h>
#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "manual_controls/builtin_mappings.h"
#include "manual_controls/mapping_files.h"
#include "tests/controller_mappings/builtin_pad_cases.h"
#include "tests/controller_mappings/corpus_layout_device.h"

namespace ostrel::test {
namespace {

using flutter::EncodableMap;
using flutter::EncodableValue;

class BuiltinPadTest : public ::testing::TestWithParam<PadCase> {};

TEST_P(BuiltinPadTest, EveryControlLandsOnItsEvent) {
  const PadCase& c = GetParam();
  const MappingDatabase database;
  const std::optional<EncodableMap> layout = StandardLayout(
      database, CorpusLayoutDevice(c.descriptor, c.vendor, c.product, c.path));
  ASSERT_TRUE(layout.has_value());
  const EncodableMap expected = Layout(c.controls, c.mapping_name, "builtin");
  for (const auto& [key, value] : expected) {
    const auto found = layout->find(key);
    EXPECT_TRUE(found != layout->end() && found->second == value)
        << std::get<std::string>(key);
  }
  EXPECT_EQ(layout->size(), expected.size()) << "controls the pad lacks";
}

INSTANTIATE_TEST_SUITE_P(Corpus, BuiltinPadTest,
                         ::testing::ValuesIn(BuiltinPadCases()),
                         [](const auto& info) { return info.param.name; });

TEST(StandardLayoutTest, EveryBuiltinEntryReads) {
  for (std::size_t i = 0; i < kBuiltinMappingCount; ++i) {
    ControllerMapping mapping;
    std::string reason;
    EXPECT_TRUE(
        ParseMappingElements(kBuiltinMappings[i].mapping, &mapping, &reason))
        << kBuiltinMappings[i].name << ": " << reason;
  }
}

struct UnknownCase {
  std::string name;
  std::string descriptor;
  uint16_t vendor;
  uint16_t product;
  std::u16string path;
};

class UnknownPadTest : public ::testing::TestWithParam<UnknownCase> {};

TEST_P(UnknownPadTest, HasNoLayout) {
  const UnknownCase& c = GetParam();
  const MappingDatabase database;
  EXPECT_FALSE(
      StandardLayout(database, CorpusLayoutDevice(c.descriptor, c.vendor,
                                                  c.product, c.path))
          .has_value());
}

INSTANTIATE_TEST_SUITE_P(
    Pads, UnknownPadTest,
    ::testing::Values(
        UnknownCase{"Joystick", "frtec_raptor_mach2", 0x11C0, 0x5606, u""},
        UnknownCase{"Gamepad", "razer_serval", 0x1532, 0x0900, u""},
        // The XInput rule goes by the path, not by the shape.
        UnknownCase{"XInputShapeWithoutItsPath", "xbox_xinput_hid", 0x0E6F,
                    0x0213, u"\\\\?\\HID#VID_0E6F&PID_0213#7&2&0&0000#"},
        // Known ids on a descriptor that does not have the mapping's inputs
        // (a clone, or a pad in another mode).
        UnknownCase{"KnownIdsOtherShape", "nexus_player_gamepad", 0x054C,
                    0x05C4, u""},
        UnknownCase{"ConfigIsNotAnXInputPath", "xbox_xinput_hid", 0x0E6F,
                    0x0213, u"\\\\?\\HID#VID_0E6F&PID_0213&CONFIG_1#0"}),
    [](const auto& info) { return info.param.name; });

TEST(StandardLayoutTest, ALaterFileLineWinsOverTheTableAndEarlierLines) {
  MappingDatabase database;
  database.AddFile("first",
                   "030000004c050000c405000000000000,Early,a:b0,"
                   "platform:Windows,\n",
                   false);
  database.AddFile("second",
                   "030000004c050000c405000000000000,Late,a:b3,leftx:a0~,"
                   "platform:Windows,\n"
                   "030000004c050000c405000000000000,Mac,a:b9,"
                   "platform:Mac OS X,\n",
                   false);
  const std::optional<EncodableMap> layout =
      StandardLayout(database, CorpusLayoutDevice("ds4_usb", 0x054C, 0x05C4));
  ASSERT_TRUE(layout.has_value());
  Want left_x = Ax("leftX", 0, 0);
  left_x.event[EncodableValue("invert")] = EncodableValue(true);
  EXPECT_EQ(*layout, Layout({Btn("a", 4, 100), left_x}, "Late", "file"));
}

TEST(StandardLayoutTest, AFileNamesAPadTheTableDoesNotKnow) {
  MappingDatabase database;
  // Razer Serval: X Y Z Rz, then Accelerator and Brake as DirectInput's
  // fifth and sixth axes.
  database.AddFile("file",
                   "03000000321500000009000000000000,Serval,a:b0,"
                   "lefttrigger:a5,righttrigger:a4~,dpup:h0.1,dpleft:h0.3,"
                   "dpdown:+a1,paddle1:b20,+rightx:a2,platform:Windows,\n",
                   false);
  const std::optional<EncodableMap> layout = StandardLayout(
      database, CorpusLayoutDevice("razer_serval", 0x1532, 0x0900));
  ASSERT_TRUE(layout.has_value());
  // A trigger that runs the other way rests at its top; half of an axis
  // read around its midpoint rests in the middle.
  Want right_trigger = Ax("rightTrigger", 22, 1);
  right_trigger.event[EncodableValue("invert")] = EncodableValue(true);
  // A diagonal of the hat and a stick in halves have no one event.
  EXPECT_EQ(*layout,
            Layout({Btn("a", 1, 96), Ax("leftTrigger", 23, 0), right_trigger,
                    Key("dpadUp", 19), Ax("dpadDown", 1, 0, "+")},
                   "Serval", "file"));
}

struct HatCase {
  std::string name;
  // The line's one control.
  std::string element;
  std::vector<Want> expected;
};

void PrintTo(const HatCase& c, std::ostream* out) { *out << c.name; }

class HatTest : public ::testing::TestWithParam<HatCase> {};

// The stream carries the first hat's four directions as the D-pad keys, and
// no other hat: a direction of hat 1 or later names an input that no event
// carries, and must not land on the first hat's key of that direction.
TEST_P(HatTest, OnlyTheFirstHatHasTheDpadKeys) {
  const HatCase& c = GetParam();
  MappingDatabase database;
  database.AddFile("file",
                   "030000004c050000c405000000000000,Hats," + c.element +
                       ",platform:Windows,\n",
                   false);
  const std::optional<EncodableMap> layout =
      StandardLayout(database, CorpusLayoutDevice("ds4_usb", 0x054C, 0x05C4));
  ASSERT_TRUE(layout.has_value());
  EXPECT_EQ(*layout, Layout(c.expected, "Hats", "file"));
}

INSTANTIATE_TEST_SUITE_P(
    Hats, HatTest,
    ::testing::Values(
        HatCase{"FirstUp", "dpup:h0.1", {Key("dpadUp", 19)}},
        HatCase{"FirstRight", "dpright:h0.2", {Key("dpadRight", 22)}},
        HatCase{"FirstDown", "dpdown:h0.4", {Key("dpadDown", 20)}},
        HatCase{"FirstLeft", "dpleft:h0.8", {Key("dpadLeft", 21)}},
        HatCase{"SecondUp", "dpup:h1.1", {}},
        HatCase{"SecondRight", "dpright:h1.2", {}},
        HatCase{"SecondDown", "dpdown:h1.4", {}},
        HatCase{"SecondLeft", "dpleft:h1.8", {}},
        HatCase{"Third", "dpup:h2.1", {}}, HatCase{"Last", "dpup:h255.1", {}}),
    [](const auto& info) { return info.param.name; });

// README's example: the layout a DualShock 4 gets from the file line
// `030000004c050000c405000000000000,Pad,a:b1,rightx:a2,platform:Windows,`,
// in the standard codec.
constexpr uint8_t kReadmeExample[] = {
    0x0D, 0x04,                                        // map, 4 entries
    0x07, 0x01, 'a',                                   // "a"
    0x0D, 0x02,                                        //   map, 2 entries
    0x07, 0x06, 'b',  'u',  't',  't', 'o', 'n',       //   "button"
    0x03, 0x02, 0x00, 0x00, 0x00,                      //   int32 2
    0x07, 0x07, 'k',  'e',  'y',  'C', 'o', 'd', 'e',  //   "keyCode"
    0x03, 0x61, 0x00, 0x00, 0x00,                      //   int32 97
    0x07, 0x04, 'n',  'a',  'm',  'e',                 // "name"
    0x07, 0x03, 'P',  'a',  'd',                       //   "Pad"
    0x07, 0x06, 'r',  'i',  'g',  'h', 't', 'X',       // "rightX"
    0x0D, 0x02,                                        //   map, 2 entries
    0x07, 0x06, 'a',  'x',  'i',  's', 'I', 'd',       //   "axisId"
    0x03, 0x11, 0x00, 0x00, 0x00,                      //   int32 17
    0x07, 0x04, 'r',  'e',  's',  't',                 //   "rest"
    0x03, 0x00, 0x00, 0x00, 0x00,                      //   int32 0
    0x07, 0x06, 's',  'o',  'u',  'r', 'c', 'e',       // "source"
    0x07, 0x04, 'f',  'i',  'l',  'e',                 //   "file"
};
static_assert(sizeof kReadmeExample == 93);

TEST(StandardLayoutTest, TheReadmeExampleHasItsBytes) {
  MappingDatabase database;
  database.AddFile("file",
                   "030000004c050000c405000000000000,Pad,a:b1,rightx:a2,"
                   "platform:Windows,",
                   false);
  const std::optional<EncodableMap> layout =
      StandardLayout(database, CorpusLayoutDevice("ds4_usb", 0x054C, 0x05C4));
  ASSERT_TRUE(layout.has_value());
  const auto bytes = flutter::StandardMessageCodec::GetInstance().EncodeMessage(
      EncodableValue(*layout));
  EXPECT_EQ(*bytes, std::vector<uint8_t>(std::begin(kReadmeExample),
                                         std::end(kReadmeExample)));
}

}  // namespace
}  // namespace ostrel::test
