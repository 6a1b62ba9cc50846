// A handler whose devices have identities and names, with a Dart side that
// listens on both event channels.
#ifndef TESTS_HANDLER_IDENTITY_FIXTURE_H_
#define TESTS_HANDLER_IDENTITY_FIXTURE_H_

#include <flutter/encodable_value.h>

#include <cstdint>
#include <string>
#include <vector>

#include "tests/handler/gamepad_fixture.h"
#include "tests/handler/scripted_product_strings.h"

namespace ostrel::test {

inline constexpr char kDevicesChannel[] =
    "com.kestrovan.ostrel/manual_controls_devices";

// A DualShock 4 (second revision) as raw input describes it.
constexpr RID_DEVICE_INFO_HID kDualShockInfo = {0x054C, 0x09CC, 0x0100, 0x01,
                                                0x05};

// One message on either channel as text, for comparing sequences:
//   "pad onAxisEvent(device 0, axis 11, value 0.5)"
//   "added 0 054c:09cc v0100 usage 5 axes 0,1 buttons 4 hat"
//   "named 0 Wireless Controller", "removed 0"
// A devices event with missing, extra or mistyped entries fails the test.
std::string DescribeMessage(const RecordingMessenger::SentMessage& message);

class IdentityTest : public GamepadHandlerTest {
 protected:
  IdentityTest();
  ~IdentityTest() override;

  // The standard pad with this identity; `path` names it for queries.
  HANDLE AddIdentifiedPad(std::u16string path,
                          RID_DEVICE_INFO_HID info = kDualShockInfo);
  // The first packet, which discovers the device.
  void Discover(HANDLE device) { ASSERT_TRUE(SendPad(device, PadState())); }
  Reply ListenToDevices();
  Reply ListenToDevices(const flutter::EncodableValue& arguments);
  Reply CancelDevices();
  // The messages sent on both channels since the last call, in order.
  std::vector<std::string> Messages();
  // Lets a finished query's answer reach the handler, as the window thread's
  // message loop would.
  void DeliverAnswers() { ASSERT_TRUE(product_strings.PumpWake()); }

  ScriptedProductStrings product_strings;

 private:
  Reply CallDevices(const std::string& method,
                    const flutter::EncodableValue& arguments);
};

}  // namespace ostrel::test

#endif  // TESTS_HANDLER_IDENTITY_FIXTURE_H_
