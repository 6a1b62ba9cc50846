// The controls of a standard game pad, named by where they sit rather than by
// what is printed on them (the W3C Gamepad "standard" layout): the name each
// has in the layout the Dart side gets, and in a community mapping line.
#ifndef MANUAL_CONTROLS_STANDARD_CONTROLS_H_
#define MANUAL_CONTROLS_STANDARD_CONTROLS_H_

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <string_view>

enum class StandardControl : uint8_t {
  kA,  // bottom face button
  kB,  // right
  kX,  // left
  kY,  // top
  kLeftShoulder,
  kRightShoulder,
  kLeftTrigger,
  kRightTrigger,
  kBack,
  kStart,
  kLeftStick,  // stick clicks
  kRightStick,
  kDpadUp,
  kDpadDown,
  kDpadLeft,
  kDpadRight,
  kGuide,
  kLeftX,  // -1 is left and up
  kLeftY,
  kRightX,
  kRightY,
};

inline constexpr std::size_t kStandardControlCount = 21;

struct StandardControlName {
  StandardControl control;
  // The key in the layout map.
  const char* layout_key;
  // The key in a mapping line; a view, so that looking a key up compares
  // lengths before letters.
  std::string_view mapping_key;
};

inline constexpr StandardControlName kStandardControlNames[] = {
    {StandardControl::kA, "a", "a"},
    {StandardControl::kB, "b", "b"},
    {StandardControl::kX, "x", "x"},
    {StandardControl::kY, "y", "y"},
    {StandardControl::kLeftShoulder, "leftShoulder", "leftshoulder"},
    {StandardControl::kRightShoulder, "rightShoulder", "rightshoulder"},
    {StandardControl::kLeftTrigger, "leftTrigger", "lefttrigger"},
    {StandardControl::kRightTrigger, "rightTrigger", "righttrigger"},
    {StandardControl::kBack, "back", "back"},
    {StandardControl::kStart, "start", "start"},
    {StandardControl::kLeftStick, "leftStick", "leftstick"},
    {StandardControl::kRightStick, "rightStick", "rightstick"},
    {StandardControl::kDpadUp, "dpadUp", "dpup"},
    {StandardControl::kDpadDown, "dpadDown", "dpdown"},
    {StandardControl::kDpadLeft, "dpadLeft", "dpleft"},
    {StandardControl::kDpadRight, "dpadRight", "dpright"},
    {StandardControl::kGuide, "guide", "guide"},
    {StandardControl::kLeftX, "leftX", "leftx"},
    {StandardControl::kLeftY, "leftY", "lefty"},
    {StandardControl::kRightX, "rightX", "rightx"},
    {StandardControl::kRightY, "rightY", "righty"},
};
static_assert(std::size(kStandardControlNames) == kStandardControlCount);

inline constexpr std::size_t ControlIndex(StandardControl control) {
  return static_cast<std::size_t>(control);
}

// The four stick axes; every other control rests at one end of its range.
inline constexpr bool IsStickAxis(StandardControl control) {
  return control >= StandardControl::kLeftX;
}

// The control a mapping line's key names; false for keys the layout does
// not know (misc1, paddle1, touchpad, platform, crc, hint, ...).
bool FindMappingKey(std::string_view key, StandardControl* control);

#endif  // MANUAL_CONTROLS_STANDARD_CONTROLS_H_
