// HID usage pages and usages that the game-controller handler reads.
#ifndef MANUAL_CONTROLS_HID_USAGES_H_
#define MANUAL_CONTROLS_HID_USAGES_H_

#include "platform/windows_types.h"

constexpr USAGE kGenericDesktopPage = 0x01;
constexpr USAGE kButtonPage = 0x09;

constexpr USAGE kGamePadUsage = 0x05;
constexpr USAGE kJoystickUsage = 0x04;
constexpr USAGE kHatSwitchUsage = 0x39;

#endif  // MANUAL_CONTROLS_HID_USAGES_H_
