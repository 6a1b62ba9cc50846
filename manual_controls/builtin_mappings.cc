// The mappings are written from the controllers' report descriptors (the
// usages below) and their makers' button numbering. Inputs are named as in a
// mapping line: b<n> is button n+1, h0.<mask> the hat; axes are named by
// usage (u<page>.<usage>, hexadecimal: u1.30 X, u1.31 Y, u1.32 Z, u1.33 Rx,
// u1.34 Ry, u1.35 Rz) rather than by DirectInput position, so that an entry
// says which field it means.
#include "manual_controls/builtin_mappings.h"

#include <iterator>

namespace {

// DualShock 4 (both hardware versions) and DualSense, over USB and over
// Bluetooth in their HID-described report 0x01: square, cross, circle and
// triangle are buttons 1 to 4, then L1, R1, L2, R2, share, options, L3, R3,
// PS (13) and the touch pad (14). The right stick is Z/Rz; the analog
// triggers are Rx/Ry, which rest at their minimum.
constexpr char kSonyMapping[] =
    "a:b1,b:b2,x:b0,y:b3,leftshoulder:b4,rightshoulder:b5,"
    "lefttrigger:u1.33,righttrigger:u1.34,back:b8,start:b9,leftstick:b10,"
    "rightstick:b11,guide:b12,dpup:h0.1,dpright:h0.2,dpdown:h0.4,dpleft:h0.8,"
    "leftx:u1.30,lefty:u1.31,rightx:u1.32,righty:u1.35";

// DualShock 3 (SIXAXIS) over USB: no hat; select, L3, R3, start, then the
// D-pad as buttons 5 to 8 (up, right, down, left), L2, R2, L1, R1, triangle,
// circle, cross, square (13 to 16) and PS (17). Its triggers' pressure is in
// vendor bytes that the descriptor does not describe, so L2 and R2 are the
// digital buttons 9 and 10. The right stick is Z/Rz.
constexpr char kDualShock3Mapping[] =
    "a:b14,b:b13,x:b15,y:b12,leftshoulder:b10,rightshoulder:b11,"
    "lefttrigger:b8,righttrigger:b9,back:b0,start:b3,leftstick:b1,"
    "rightstick:b2,guide:b16,dpup:b4,dpright:b5,dpdown:b6,dpleft:b7,"
    "leftx:u1.30,lefty:u1.31,rightx:u1.32,righty:u1.35";

// Switch Pro Controller in its HID-described reports (report 0x3F over
// Bluetooth): B, A, Y, X (bottom, right, left, top), L, R, ZL, ZR, minus,
// plus, the stick clicks, Home (13) and Capture (14); ZL and ZR are digital.
// Its right stick is Rx/Ry over Bluetooth and Z/Rz in the USB descriptor:
// both are DirectInput's third and fourth axis, so this one entry uses
// a2/a3.
constexpr char kSwitchProMapping[] =
    "a:b0,b:b1,x:b2,y:b3,leftshoulder:b4,rightshoulder:b5,lefttrigger:b6,"
    "righttrigger:b7,back:b8,start:b9,leftstick:b10,rightstick:b11,"
    "guide:b12,dpup:h0.1,dpright:h0.2,dpdown:h0.4,dpleft:h0.8,leftx:a0,"
    "lefty:a1,rightx:a2,righty:a3";

// The XInput pads' game-pad collection: A, B, X, Y, LB, RB, View, Menu and
// the stick clicks are buttons 1 to 10; the Guide button is not in it. Both
// triggers share Z, which rests in the middle: the left trigger moves it up,
// the right one down.
constexpr char kXInputMapping[] =
    "a:b0,b:b1,x:b2,y:b3,leftshoulder:b4,rightshoulder:b5,"
    "lefttrigger:+u1.32,righttrigger:-u1.32,back:b6,start:b7,leftstick:b8,"
    "rightstick:b9,dpup:h0.1,dpright:h0.2,dpdown:h0.4,dpleft:h0.8,"
    "leftx:u1.30,lefty:u1.31,rightx:u1.33,righty:u1.34";

// Xbox One S and Series pads over Bluetooth, firmware from 2016 on: buttons
// numbered as Linux numbers game-pad buttons (A 1, B 2, X 4, Y 5, LB 7,
// RB 8, Menu 12, Guide 13, stick clicks 14 and 15), View as the Consumer
// page's AC Back, the right stick on Z/Rz and the triggers on the
// Simulation page (Brake left, Accelerator right). Older firmware sent
// Guide as AC Home in a report of its own; a layout names one event, and
// it is the current one.
constexpr char kXboxBluetoothMapping[] =
    "a:b0,b:b1,x:b3,y:b4,leftshoulder:b6,rightshoulder:b7,"
    "lefttrigger:u2.c5,righttrigger:u2.c4,back:uc.224,start:b11,"
    "leftstick:b13,rightstick:b14,guide:b12,dpup:h0.1,dpright:h0.2,"
    "dpdown:h0.4,dpleft:h0.8,leftx:u1.30,lefty:u1.31,rightx:u1.32,"
    "righty:u1.35";

// The same pads with their first firmware: buttons in XInput's order, the
// right stick on Rx/Ry, the triggers on Z/Rz. Guide is the generic desktop
// System Main Menu, which no event carries.
constexpr char kXboxBluetoothLegacyMapping[] =
    "a:b0,b:b1,x:b2,y:b3,leftshoulder:b4,rightshoulder:b5,"
    "lefttrigger:u1.32,righttrigger:u1.35,back:b6,start:b7,leftstick:b8,"
    "rightstick:b9,dpup:h0.1,dpright:h0.2,dpdown:h0.4,dpleft:h0.8,"
    "leftx:u1.30,lefty:u1.31,rightx:u1.33,righty:u1.34";

constexpr uint16_t kSony = 0x054C;
constexpr uint16_t kNintendo = 0x057E;
constexpr uint16_t kMicrosoft = 0x045E;

}  // namespace

const BuiltinMapping kBuiltinMappings[] = {
    {kSony, 0x0268, "PS3 Controller", kDualShock3Mapping},
    {kSony, 0x05C4, "PS4 Controller", kSonyMapping},
    {kSony, 0x09CC, "PS4 Controller", kSonyMapping},
    {kSony, 0x0CE6, "PS5 Controller", kSonyMapping},
    {kNintendo, 0x2009, "Nintendo Switch Pro Controller", kSwitchProMapping},
    // XInput pads, as their game-pad collection shows them.
    {kMicrosoft, 0x028E, "Xbox 360 Controller", kXInputMapping},
    {kMicrosoft, 0x0719, "Xbox 360 Wireless Controller", kXInputMapping},
    {kMicrosoft, 0x02D1, "Xbox One Controller", kXInputMapping},
    {kMicrosoft, 0x02DD, "Xbox One Controller", kXInputMapping},
    {kMicrosoft, 0x02E3, "Xbox One Elite Controller", kXInputMapping},
    {kMicrosoft, 0x02EA, "Xbox One S Controller", kXInputMapping},
    {kMicrosoft, 0x02FF, "Xbox One Controller", kXInputMapping},
    {kMicrosoft, 0x0B00, "Xbox Elite Series 2 Controller", kXInputMapping},
    {kMicrosoft, 0x0B12, "Xbox Series Controller", kXInputMapping},
    // Over Bluetooth: the descriptor, which changed with the firmware,
    // decides between the two layouts.
    {kMicrosoft, 0x02E0, "Xbox One S Controller", kXboxBluetoothMapping},
    {kMicrosoft, 0x02E0, "Xbox One S Controller", kXboxBluetoothLegacyMapping},
    {kMicrosoft, 0x02FD, "Xbox One S Controller", kXboxBluetoothMapping},
    {kMicrosoft, 0x02FD, "Xbox One S Controller", kXboxBluetoothLegacyMapping},
    {kMicrosoft, 0x0B13, "Xbox Series Controller", kXboxBluetoothMapping},
    {kMicrosoft, 0x0B13, "Xbox Series Controller", kXboxBluetoothLegacyMapping},
};

const std::size_t kBuiltinMappingCount = std::size(kBuiltinMappings);

const BuiltinMapping kXInputCollectionMapping = {0, 0, "XInput Controller",
                                                 kXInputMapping};
