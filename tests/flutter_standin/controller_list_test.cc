// The controllers the view lists from the host's devices channel.
#include "engine/controller_list.h"

#include <flutter/encodable_value.h>
#include <flutter/standard_method_codec.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace flutter_standin {
namespace {

using flutter::EncodableList;
using flutter::EncodableMap;
using flutter::EncodableValue;

// Encodes |value| as a standard-codec success envelope, the byte form that ControllerList::Apply
// reads.
std::vector<uint8_t> Success(const EncodableValue& value) {
  return *flutter::StandardMethodCodec::GetInstance().EncodeSuccessEnvelope(
      &value);
}

// A complete onDeviceAdded map in which only the id, vendor and product vary. Lines() shows vendor
// and product as four lowercase hex digits each, so 0x054C and 0x09CC appear as "054c:09cc".
std::vector<uint8_t> Added(int32_t id, int32_t vendor, int32_t product) {
  return Success(EncodableMap{{"axes", EncodableList{0, 1}},
                              {"deviceId", id},
                              {"hasHat", true},
                              {"maxButtons", 13},
                              {"method", "onDeviceAdded"},
                              {"productId", product},
                              {"usage", 5},
                              {"vendorId", vendor},
                              {"versionNumber", 0x100}});
}

std::vector<uint8_t> Named(int32_t id, const char* name) {
  return Success(EncodableMap{
      {"deviceId", id}, {"method", "onDeviceNamed"}, {"name", name}});
}

std::vector<uint8_t> Removed(int32_t id) {
  return Success(EncodableMap{{"deviceId", id}, {"method", "onDeviceRemoved"}});
}

// Each case starts from an empty list and applies its messages in order. A line is the id, the
// name or "(no name yet)", and vendor:product, separated by two spaces, and lines are sorted by id
// whatever order the devices arrived in (4 before 1 still gives 1 first). A name for an absent id
// adds nothing, and an axis event, a map cut off after its type byte, and an empty message are all
// ignored.
TEST(ControllerListTest, FollowsArrivalsNamesAndRemovalsInIdOrder) {
  const struct {
    const char* name;
    std::vector<std::vector<uint8_t>> messages;
    std::vector<std::string> lines;
  } kCases[] = {
      {"added, then named",
       {Added(2, 0x054C, 0x09CC), Named(2, "Wireless Controller")},
       {"2  Wireless Controller  054c:09cc"}},
      {"not named yet",
       {Added(0, 0x045E, 0x02FF)},
       {"0  (no name yet)  045e:02ff"}},
      {"listed by id",
       {Added(4, 0x057E, 0x2009), Added(1, 0x045E, 0x02FF)},
       {"1  (no name yet)  045e:02ff", "4  (no name yet)  057e:2009"}},
      {"removed",
       {Added(0, 1, 2), Added(1, 3, 4), Removed(0)},
       {"1  (no name yet)  0003:0004"}},
      {"a name for a device no longer there",
       {Removed(3), Named(3, "Gone")},
       {}},
      {"an input event or a broken message changes nothing",
       {Success(EncodableMap{{"axisId", 0},
                             {"deviceId", 0},
                             {"method", "onAxisEvent"},
                             {"value", 1.0}}),
        {0x00, 0x0D},
        {}},
       {}},
  };
  for (const auto& test_case : kCases) {
    ControllerList list;
    for (const auto& message : test_case.messages) {
      // An empty message reaches Apply with size 0.
      list.Apply(message.data(), message.size());
    }
    EXPECT_EQ(list.Lines(), test_case.lines) << test_case.name;
  }
}

}  // namespace
}  // namespace flutter_standin
