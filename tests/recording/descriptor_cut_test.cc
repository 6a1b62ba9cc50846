#include "tools/replay/descriptor_cut.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace replay {
namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes Concat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& part : parts)
    out.insert(out.end(), part.begin(), part.end());
  return out;
}

// A game pad: report 1, two 8-bit axes.
const Bytes kPad = {
    0x05, 0x01,        // Usage Page (Generic Desktop)
    0x09, 0x05,        // Usage (Game Pad)
    0xA1, 0x01,        // Collection (Application)
    0x85, 0x01,        //   Report ID (1)
    0x15, 0x00,        //   Logical Minimum (0)
    0x26, 0xFF, 0x00,  //   Logical Maximum (255)
    0x75, 0x08,        //   Report Size (8)
    0x95, 0x02,        //   Report Count (2)
    0x09, 0x30,        //   Usage (X)
    0x09, 0x31,        //   Usage (Y)
    0x81, 0x02,        //   Input (Data, Variable, Absolute)
    0xC0,              // End Collection
};
// A consumer control that relies on the globals that the pad left behind.
const Bytes kConsumer = {
    0x05, 0x0C,  // Usage Page (Consumer)
    0x09, 0x01,  // Usage (Consumer Control)
    0xA1, 0x01,  // Collection (Application)
    0x85, 0x02,  //   Report ID (2)
    0x09, 0xE9,  //   Usage (Volume Up)
    0x81, 0x02,  //   Input
    0xC0,        // End Collection
};
// The globals in effect after kPad, in tag order: usage page, logical
// minimum, logical maximum, report size, report ID, report count.
const Bytes kGlobalsAfterPad = {0x05, 0x01, 0x15, 0x00, 0x26, 0xFF, 0x00,
                                0x75, 0x08, 0x85, 0x01, 0x95, 0x02};

struct CutCase {
  const char* name;
  Bytes descriptor;
  std::vector<Bytes> pieces;
};

class DescriptorCutTest : public testing::TestWithParam<CutCase> {};

TEST_P(DescriptorCutTest, CutsEachTopLevelCollection) {
  EXPECT_EQ(SplitTopLevelCollections(GetParam().descriptor), GetParam().pieces);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DescriptorCutTest,
    testing::Values(
        CutCase{"one_collection_is_kept_whole", kPad, {kPad}},
        CutCase{"later_collection_gets_the_globals_in_effect",
                Concat({kPad, kConsumer}),
                {kPad, Concat({kGlobalsAfterPad, kConsumer})}},
        CutCase{
            "push_and_pop_restore_the_globals",
            Concat({{0xA4, 0x75, 0x10, 0xB4},
                    kPad,
                    {0xA4, 0x95, 0x07, 0xB4},
                    kConsumer}),
            {Concat({{0xA4, 0x75, 0x10, 0xB4}, kPad}),
             Concat({kGlobalsAfterPad, {0xA4, 0x95, 0x07, 0xB4}, kConsumer})}},
        CutCase{"nested_collections_stay_in_their_piece",
                {0x05, 0x01, 0x09, 0x05, 0xA1, 0x01, 0xA1, 0x00, 0xC0, 0xC0},
                {{0x05, 0x01, 0x09, 0x05, 0xA1, 0x01, 0xA1, 0x00, 0xC0, 0xC0}}},
        CutCase{"a_collection_never_closed_gives_no_piece",
                Concat({kPad, {0x09, 0x01, 0xA1, 0x01, 0x81, 0x02}}),
                {kPad}},
        CutCase{"long_items_are_stepped_over",
                Concat({{0xFE, 0x02, 0x10, 0xC0, 0xC0}, kPad}),
                {Concat({{0xFE, 0x02, 0x10, 0xC0, 0xC0}, kPad})}},
        CutCase{"a_truncated_last_item_is_ignored",
                Concat({kPad, {0x26, 0xFF}}),
                {kPad}},
        CutCase{"a_data_item_outside_collections_belongs_to_none",
                Concat({kPad, {0x81, 0x02}, kConsumer}),
                {kPad, Concat({kGlobalsAfterPad, kConsumer})}},
        CutCase{"end_collection_without_collection_is_ignored",
                Concat({{0xC0}, kPad}),
                {Concat({{0xC0}, kPad})}},
        CutCase{"nothing", {}, {}}),
    [](const testing::TestParamInfo<CutCase>& info) {
      return std::string(info.param.name);
    });

}  // namespace
}  // namespace replay
