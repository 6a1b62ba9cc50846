/*
 * Builds the expected events for every built-in pad. Btn, Key and Ax each turn a control name and
 * its numbers into a Want, whose map has the same keys as one event. Layout folds a list of Wants
 * into one map keyed by control, with name and source added. The per-family lists use With to
 * append the four-key D-pad that hat-equipped pads share. BuiltinPadCases pairs each list with a
 * corpus descriptor, vendor and product ids, an interface path and the expected mapping name.
 * Several cases share one list or one descriptor.
 */
#include "tests/controller_mappings/builtin_pad_cases.h"

#include "tests/controller_mappings/corpus_layout_device.h"

namespace ostrel::test {

using flutter::EncodableMap;
using flutter::EncodableValue;

// Expected event for a digital input: the button number the device reports and the key code it
// carries. For example, Btn("a", 2, 97) gives {button: 2, keyCode: 97}.
Want Btn(const char* control, int32_t button, int32_t key_code) {
  return {control,
          {{EncodableValue("button"), EncodableValue(button)},
           {EncodableValue("keyCode"), EncodableValue(key_code)}}};
}

// An event with only a key code and no button entry; Dpad uses it for the four hat directions.
Want Key(const char* control, int32_t key_code) {
  return {control, {{EncodableValue("keyCode"), EncodableValue(key_code)}}};
}

// Axis event with its id and resting value. The Sony triggers rest at -1 and the sticks at 0.
Want Ax(const char* control, int32_t axis_id, int32_t rest, const char* half) {
  Want want{control,
            {{EncodableValue("axisId"), EncodableValue(axis_id)},
             {EncodableValue("rest"), EncodableValue(rest)}}};
  // half is added only when given, so the two XInput triggers that share axis 17 can say which
  // side each one reads.
  if (half != nullptr) {
    // operator[] inserts the key; without half the map holds just axisId and rest.
    want.event[EncodableValue("half")] = EncodableValue(half);
  }
  return want;
}

// Each control maps to its event map, nested as an EncodableValue. name and source are written
// last, so a control called "name" or "source" would be replaced by them. A repeated control keeps
// its later event.
EncodableMap Layout(const std::vector<Want>& controls, const char* name,
                    const char* source) {
  EncodableMap layout;
  for (const Want& want : controls) {
    layout[EncodableValue(want.control)] = EncodableValue(want.event);
  }
  layout[EncodableValue("name")] = EncodableValue(name);
  layout[EncodableValue("source")] = EncodableValue(source);
  return layout;
}

namespace {

// The hat's four directions as key codes 19 to 22. The DualShock 3 list spells its D-pad out as
// buttons 5 to 8 instead.
std::vector<Want> Dpad() {
  return {Key("dpadUp", 19), Key("dpadDown", 20), Key("dpadLeft", 21),
          Key("dpadRight", 22)};
}

// a is taken by value, so the caller's list is copied and b's entries follow it in order. The
// result has a.size() + b.size() entries.
std::vector<Want> With(std::vector<Want> a, const std::vector<Want>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// DualShock 4 and DualSense: cross is button 2, the analog triggers Rx/Ry
// (11, 12; read around their midpoint, so at rest -1), the right stick Z/Rz
// (17, 18; its first sample in the middle makes it centred).
const std::vector<Want> kSonyControls =
    With({Btn("a", 2, 97), Btn("b", 3, 99), Btn("x", 1, 96), Btn("y", 4, 100),
          Btn("leftShoulder", 5, 102), Btn("rightShoulder", 6, 103),
          Ax("leftTrigger", 11, -1), Ax("rightTrigger", 12, -1),
          Btn("back", 9, 109), Btn("start", 10, 108), Btn("leftStick", 11, 106),
          Btn("rightStick", 12, 107), Btn("guide", 13, 200), Ax("leftX", 0, 0),
          Ax("leftY", 1, 0), Ax("rightX", 17, 0), Ax("rightY", 18, 0)},
         Dpad());

// DualShock 3: no hat; cross is button 15, the D-pad buttons 5 to 8, L2/R2
// the buttons 9 and 10, PS 17 (no key code).
const std::vector<Want> kDualShock3Controls = {Btn("a", 15, 202),
                                               Btn("b", 14, 201),
                                               Btn("x", 16, 203),
                                               Btn("y", 13, 200),
                                               Btn("leftShoulder", 11, 106),
                                               Btn("rightShoulder", 12, 107),
                                               Btn("leftTrigger", 9, 109),
                                               Btn("rightTrigger", 10, 108),
                                               Btn("back", 1, 96),
                                               Btn("start", 4, 100),
                                               Btn("leftStick", 2, 97),
                                               Btn("rightStick", 3, 99),
                                               Btn("guide", 17, -1),
                                               Btn("dpadUp", 5, 102),
                                               Btn("dpadRight", 6, 103),
                                               Btn("dpadDown", 7, 104),
                                               Btn("dpadLeft", 8, 105),
                                               Ax("leftX", 0, 0),
                                               Ax("leftY", 1, 0),
                                               Ax("rightX", 17, 0),
                                               Ax("rightY", 18, 0)};

// Switch Pro: B (bottom) is button 1, ZL/ZR digital, Home 13.
std::vector<Want> SwitchProControls(int32_t right_x, int32_t right_y) {
  // The right stick's axis ids depend on the transport, so the caller passes them; everything else
  // is shared by both Switch Pro cases.
  return With(
      {Btn("a", 1, 96), Btn("b", 2, 97), Btn("x", 3, 99), Btn("y", 4, 100),
       Btn("leftShoulder", 5, 102), Btn("rightShoulder", 6, 103),
       Btn("leftTrigger", 7, 104), Btn("rightTrigger", 8, 105),
       Btn("back", 9, 109), Btn("start", 10, 108), Btn("leftStick", 11, 106),
       Btn("rightStick", 12, 107), Btn("guide", 13, 200), Ax("leftX", 0, 0),
       Ax("leftY", 1, 0), Ax("rightX", right_x, 0), Ax("rightY", right_y, 0)},
      Dpad());
}

// XInput collection: View and Menu are buttons 7 and 8, both triggers
// halves of Z (17, resting in the middle), no Guide.
const std::vector<Want> kXInputControls =
    With({Btn("a", 1, 96), Btn("b", 2, 97), Btn("x", 3, 99), Btn("y", 4, 100),
          Btn("leftShoulder", 5, 102), Btn("rightShoulder", 6, 103),
          Ax("leftTrigger", 17, 0, "+"), Ax("rightTrigger", 17, 0, "-"),
          Btn("back", 7, 104), Btn("start", 8, 105), Btn("leftStick", 9, 109),
          Btn("rightStick", 10, 108), Ax("leftX", 0, 0), Ax("leftY", 1, 0),
          Ax("rightX", 11, 0), Ax("rightY", 12, 0)},
         Dpad());

// Xbox over Bluetooth since 2016: X and Y are buttons 4 and 5, View is AC
// Back, Guide button 13, triggers Brake (23) and Accelerator (22).
const std::vector<Want> kXboxBluetoothControls =
    With({Btn("a", 1, 96), Btn("b", 2, 97), Btn("x", 4, 100), Btn("y", 5, 102),
          Btn("leftShoulder", 7, 104), Btn("rightShoulder", 8, 105),
          Ax("leftTrigger", 23, 0), Ax("rightTrigger", 22, 0),
          Btn("back", ConsumerButton(0x224), 4), Btn("start", 12, 107),
          Btn("leftStick", 14, 201), Btn("rightStick", 15, 202),
          Btn("guide", 13, 200), Ax("leftX", 0, 0), Ax("leftY", 1, 0),
          Ax("rightX", 17, 0), Ax("rightY", 18, 0)},
         Dpad());

// Their first firmware: XInput's button order, triggers Z/Rz, no Guide
// event.
const std::vector<Want> kXboxBluetoothLegacyControls =
    With({Btn("a", 1, 96), Btn("b", 2, 97), Btn("x", 3, 99), Btn("y", 4, 100),
          Btn("leftShoulder", 5, 102), Btn("rightShoulder", 6, 103),
          Ax("leftTrigger", 17, 0), Ax("rightTrigger", 18, 0),
          Btn("back", 7, 104), Btn("start", 8, 105), Btn("leftStick", 9, 109),
          Btn("rightStick", 10, 108), Ax("leftX", 0, 0), Ax("leftY", 1, 0),
          Ax("rightX", 11, 0), Ax("rightY", 12, 0)},
         Dpad());

// Interface path given only to the three XInput cases; every other case passes an empty path.
constexpr char16_t kXInputPath[] =
    u"\\\\?\\HID#VID_045E&PID_02FF&IG_00#3&1b0a9d7f&0&0000#"
    u"{4d1e55b2-f16f-11cf-88cb-001111000030}";

}  // namespace

// Built once, on the first call, because a function-local static is initialised a single time. It
// is returned by reference, so each caller sees the same vector.
const std::vector<PadCase>& BuiltinPadCases() {
  // Fields in order: test name, corpus descriptor, vendor, product, path, expected events,
  // expected mapping name. DualShock4Version2 reuses the ds4_usb descriptor under another product
  // id. The two XboxOneS cases share ids but differ in descriptor and control list.
  static const std::vector<PadCase> cases = {
      {"DualShock4Usb", "ds4_usb", 0x054C, 0x05C4, u"", kSonyControls,
       "PS4 Controller"},
      {"DualShock4Bluetooth", "ds4_bt", 0x054C, 0x05C4, u"", kSonyControls,
       "PS4 Controller"},
      {"DualShock4Version2", "ds4_usb", 0x054C, 0x09CC, u"", kSonyControls,
       "PS4 Controller"},
      {"DualSenseUsb", "dualsense_usb", 0x054C, 0x0CE6, u"", kSonyControls,
       "PS5 Controller"},
      {"DualSenseBluetooth", "dualsense_bt", 0x054C, 0x0CE6, u"", kSonyControls,
       "PS5 Controller"},
      {"DualShock3", "ds3_usb", 0x054C, 0x0268, u"", kDualShock3Controls,
       "PS3 Controller"},
      // The right stick is Z/Rz in the USB descriptor, Rx/Ry over
      // Bluetooth.
      {"SwitchProUsb", "switch_pro_usb", 0x057E, 0x2009, u"",
       SwitchProControls(17, 18), "Nintendo Switch Pro Controller"},
      {"SwitchProBluetooth", "switch_pro_bt", 0x057E, 0x2009, u"",
       SwitchProControls(11, 12), "Nintendo Switch Pro Controller"},
      {"XboxOneXInput", "xbox_xinput_hid", 0x045E, 0x02FF, kXInputPath,
       kXInputControls, "Xbox One Controller"},
      {"Xbox360XInput", "xbox_xinput_hid", 0x045E, 0x028E, kXInputPath,
       kXInputControls, "Xbox 360 Controller"},
      // Any vendor's XInput pad, by its collection's path.
      {"OtherVendorXInput", "xbox_xinput_hid", 0x0E6F, 0x0213, kXInputPath,
       kXInputControls, "XInput Controller"},
      {"XboxOneSBluetooth", "xbox_one_s_bt", 0x045E, 0x02FD, u"",
       kXboxBluetoothControls, "Xbox One S Controller"},
      {"XboxOneSBluetoothFirstFirmware", "xbox_wireless_bt_legacy", 0x045E,
       0x02FD, u"", kXboxBluetoothLegacyControls, "Xbox One S Controller"},
      {"XboxSeriesBluetoothFirstLayout", "xbox_wireless_bt_legacy", 0x045E,
       0x0B13, u"", kXboxBluetoothLegacyControls, "Xbox Series Controller"}};
  // Callers must not outlive the program's static storage, which holds for tests.
  return cases;
}

}  // namespace ostrel::test
