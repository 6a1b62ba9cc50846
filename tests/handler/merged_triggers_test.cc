// The merged trigger axis of the XInput HID collection, split; and which
// pads have it.
#include "manual_controls/merged_triggers.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/handler/gamepad_fixture.h"
#include "tests/support/corpus_caps.h"

namespace ostrel::test {
namespace {

// Both Windows' collection and Wine's write 0x8000 + (left - right) * 128
// for 8-bit triggers.
ULONG Merged(int left, int right) {
  // For example, left 255 and right 0 give 0x8000 + 32640 = 0xFF80, right 255 alone gives 0x0080,
  // and equal presses give 0x8000.
  return static_cast<ULONG>(0x8000 + (left - right) * 128);
}

struct SplitCase {
  std::string name;
  ULONG raw_z;
  double left;
  double right;
};

void PrintTo(const SplitCase& c, std::ostream* out) { *out << c.name; }

class SplitTest : public ::testing::TestWithParam<SplitCase> {};

TEST_P(SplitTest, ReadsOneTriggerAtATime) {
  const SplitCase& c = GetParam();
  // Over the full 16-bit range, 51 of 255 on one trigger reads as 0.2, and raw values beyond a
  // full press on either side are clamped to 1.0.
  const TriggerPair triggers = SplitMergedTriggers(c.raw_z, 0, 0xFFFF);
  EXPECT_DOUBLE_EQ(triggers.left, c.left);
  EXPECT_DOUBLE_EQ(triggers.right, c.right);
}

// Equal presses cancel in the merged value, so they cannot be told apart from both triggers
// released.
INSTANTIATE_TEST_SUITE_P(
    Values, SplitTest,
    ::testing::Values(
        SplitCase{"both released", Merged(0, 0), 0.0, 0.0},
        SplitCase{"left full", Merged(255, 0), 1.0, 0.0},
        SplitCase{"right full", Merged(0, 255), 0.0, 1.0},
        SplitCase{"left half way", Merged(51, 0), 0.2, 0.0},
        SplitCase{"right a little", Merged(0, 51), 0.0, 0.2},
        SplitCase{"both alike read as neither", Merged(90, 90), 0.0, 0.0},
        SplitCase{"beyond a full press is clamped", 0xFFFF, 1.0, 0.0},
        SplitCase{"the low end is clamped", 0, 0.0, 1.0}),
    CaseName());

TEST(SplitTest, OtherRangesSpanFromRestToTheirEnds) {
  // In 0..255 the rest is at 127.5, so 255 is a full left press and 0 a full right press; a range
  // of 0..0 has no span and reads 0.
  EXPECT_DOUBLE_EQ(SplitMergedTriggers(255, 0, 255).left, 127.5 / 127.5 * 1.0);
  EXPECT_DOUBLE_EQ(SplitMergedTriggers(0, 0, 255).right, 1.0);
  EXPECT_DOUBLE_EQ(SplitMergedTriggers(0, 0, 0).left, 0.0);  // no range
}

struct ShapeCase {
  const char* descriptor;
  bool merged;
};

class ShapeTest : public ::testing::TestWithParam<ShapeCase> {};

// The value caps come from a descriptor file in the corpus directory; a read error stops the test
// with the reader's message.
TEST_P(ShapeTest, OnlyTheXInputCollectionHasTheShape) {
  CorpusCaps caps;
  std::string error;
  ASSERT_TRUE(ReadCorpusCaps(std::string(OSTREL_CORPUS_DIR) + "/descriptors/" +
                                 GetParam().descriptor + ".caps.txt",
                             &caps, &error))
      << error;
  EXPECT_EQ(HasMergedTriggerShape(caps.value_caps), GetParam().merged);
}

INSTANTIATE_TEST_SUITE_P(
    Corpus, ShapeTest,
    ::testing::Values(ShapeCase{"xbox_xinput_hid", true},
                      // Its own descriptor: sticks on X/Y and Z/Rz, triggers
                      // on the Simulation page.
                      ShapeCase{"xbox_one_s_bt", false},
                      ShapeCase{"xbox_wireless_bt_legacy", false},
                      ShapeCase{"ds4_usb", false}, ShapeCase{"ds3_usb", false}),
    [](const ::testing::TestParamInfo<ShapeCase>& info) {
      // The descriptor name doubles as the test name, so it must stay a valid test name.
      return std::string(info.param.descriptor);
    });

TEST(XInputPathTest, FindsTheCollectionMarkAnyCase) {
  // The IG_ mark is found in upper or lower case; a path with MI_ instead, or an empty path, is
  // not the collection.
  EXPECT_TRUE(IsXInputCollectionPath(
      u"\\\\?\\HID#VID_045E&PID_02FF&IG_00#7&1a2b&0&0000#{4d1e55b2}"));
  EXPECT_TRUE(IsXInputCollectionPath(u"\\\\?\\hid#vid_045e&pid_02ff&ig_01#x"));
  EXPECT_FALSE(IsXInputCollectionPath(
      u"\\\\?\\HID#VID_054C&PID_05C4&MI_03#CONFIG_1#{4d1e55b2}"));
  EXPECT_FALSE(IsXInputCollectionPath(u""));
}

}  // namespace
}  // namespace ostrel::test
