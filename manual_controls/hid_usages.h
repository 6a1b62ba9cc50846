// HID usage pages and usages that the game-controller handler reads.
#ifndef MANUAL_CONTROLS_HID_USAGES_H_
#define MANUAL_CONTROLS_HID_USAGES_H_

#include "platform/windows_types.h"

constexpr USAGE kGenericDesktopPage = 0x01;
constexpr USAGE kSimulationPage = 0x02;
constexpr USAGE kButtonPage = 0x09;
constexpr USAGE kConsumerPage = 0x0C;

constexpr USAGE kGamePadUsage = 0x05;
constexpr USAGE kJoystickUsage = 0x04;
constexpr USAGE kHatSwitchUsage = 0x39;

// Consumer-page buttons that game pads use: Xbox pads over Bluetooth put
// their Guide and View buttons there.
constexpr USAGE kAcHomeUsage = 0x0223;
constexpr USAGE kAcBackUsage = 0x0224;

#endif  // MANUAL_CONTROLS_HID_USAGES_H_
