// The devices channel tells a listener of the extended stream which event
// is which standard control, for a pad that a mapping knows.
#include <flutter/encodable_value.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "manual_controls/mapping_database.h"
#include "tests/handler/identity_fixture.h"

namespace ostrel::test {
namespace {

using flutter::EncodableMap;
using flutter::EncodableValue;
using ::testing::ElementsAre;

// The standard pad named as a DualShock 4 (054C:09CC) by a file's line: X,
// Y and Z as its sticks' axes 0, 1 and 17; button 2 as a; the hat's up.
constexpr char kLine[] =
    "030000004c050000cc09000000000000,Test Pad,a:b1,leftx:a0,lefty:a1,"
    "rightx:a2,dpup:h0.1,platform:Windows,";

EncodableValue Extended() {
  return EncodableValue(
      EncodableMap{{EncodableValue("extended"), EncodableValue(true)}});
}

class StandardLayoutAnnounceTest : public IdentityTest {
 protected:
  StandardLayoutAnnounceTest() {
    mappings.AddFile("test file", kLine, /*cut_at_bytes=*/false);
  }
  MappingDatabase mappings;
};

constexpr char kDs4Added[] =
    "added 0 054c:09cc v0100 usage 5 axes 18,12,11,17,1,0 buttons 4 hat";
constexpr char kExtendedFields[] = " extended axes  button usages 4";

TEST_F(StandardLayoutAnnounceTest, ExtendedListenersHearTheLayout) {
  handler->UseMappings(&mappings);
  Discover(AddIdentifiedPad(u"\\\\?\\HID#VID_054C&PID_09CC#1"));
  Messages();

  ASSERT_TRUE(ListenToDevices(Extended()).success);
  ASSERT_TRUE(ListenToDevices().success);
  EXPECT_THAT(
      Messages(),
      ElementsAre(std::string(kDs4Added) + kExtendedFields +
                      " layout Test Pad (file): a=b2/k97 dpadUp=k19 "
                      "leftX=a0 rest 0 leftY=a1 rest 0 rightX=a17 rest 0",
                  // Today's stream: as before.
                  kDs4Added));
}

TEST_F(StandardLayoutAnnounceTest, NoLayoutWithoutAMapping) {
  // A pad of other ids, and (second handler state) no mappings at all.
  handler->UseMappings(&mappings);
  Discover(AddIdentifiedPad(u"\\\\?\\HID#VID_1234&PID_5678#1",
                            {0x1234, 0x5678, 0x0100, 0x01, 0x05}));
  handler->UseMappings(nullptr);
  Discover(AddIdentifiedPad(u"\\\\?\\HID#VID_054C&PID_09CC#2"));
  Messages();

  ASSERT_TRUE(ListenToDevices(Extended()).success);
  EXPECT_THAT(Messages(), ElementsAre("added 0 1234:5678 v0100 usage 5 axes "
                                      "18,12,11,17,1,0 buttons 4 hat" +
                                          std::string(kExtendedFields),
                                      "added 1 054c:09cc v0100 usage 5 axes "
                                      "18,12,11,17,1,0 buttons 4 hat" +
                                          std::string(kExtendedFields)));
}

// A pad whose buttons are usages 1, 2, 5 and 6: "b4" names usage 5, which
// the pad has although it declares only four buttons.
TEST_F(StandardLayoutAnnounceTest, ButtonsAreTheUsagesThePadDeclares) {
  mappings.AddFile("gaps",
                   "03000000341200007856000000000000,Gap Pad,a:b4,b:b2,"
                   "platform:Windows,",
                   /*cut_at_bytes=*/false);
  handler->UseMappings(&mappings);
  ScriptedDevice pad = StandardPad();
  pad.button_caps_list = {ButtonRangeCap(1, 2), ButtonRangeCap(5, 6)};
  pad.button_caps = 2;
  const HANDLE device = AddDevice(pad);
  raw_input.devices[device].info = {0x1234, 0x5678, 0x0100, 0x01, 0x05};
  Discover(device);
  Messages();

  ASSERT_TRUE(ListenToDevices(Extended()).success);
  EXPECT_THAT(Messages(),
              ElementsAre("added 0 1234:5678 v0100 usage 5 axes "
                          "18,12,11,17,1,0 buttons 4 hat extended axes  "
                          "button usages 4 layout Gap Pad (file): a=b5/k102"));
}

}  // namespace
}  // namespace ostrel::test
