// The pad that the mapping-line targets read lines for, with every kind of
// input a line can name, and the checks that both targets make of what a
// line gives.
#ifndef FUZZ_MAPPING_PAD_H_
#define FUZZ_MAPPING_PAD_H_

#include <flutter/encodable_value.h>

#include <cstdint>
#include <string>

#include "manual_controls/layout_device.h"
#include "manual_controls/mapping_line.h"

namespace ostrel::fuzz {

struct PadAxis {
  USAGE usage_page;
  USAGE usage;
  int32_t axis_id;
  Centring centring;
};

// The pad's axes in DirectInput's order: X, Y, Z, Rx, Ry, Rz, then the
// others as the pad declares them (a slider, the Simulation page's brake).
// The pad declares them in another order, so that `a<n>` is read by
// DirectInput's numbering and not by declaration.
inline constexpr PadAxis kPadAxes[] = {
    {0x01, 0x30, 0, Centring::kMidpoint},
    {0x01, 0x31, 1, Centring::kMidpoint},
    {0x01, 0x32, 17, Centring::kFirstSampleDecides},
    {0x01, 0x33, 11, Centring::kMidpoint},
    {0x01, 0x34, 12, Centring::kMidpoint},
    {0x01, 0x35, 18, Centring::kFirstSampleDecides},
    {0x01, 0x36, 19, Centring::kFirstSampleDecides},
    {0x02, 0xC5, 23, Centring::kFirstSampleDecides},
};
// Buttons 1..kPadButtons of the button page, each the "button" of its
// usage and without a key code, then the Consumer page's AC Home.
inline constexpr uint16_t kPadButtons = 16;
inline constexpr int32_t kPadHomeButton = 0x000C0223;
inline constexpr int32_t kPadHomeKeyCode = 110;

// The pad with `ids`, in the path of an XInput pad's game-pad collection:
// the axes above, the buttons, and one hat.
LayoutDevice EveryInputPad(const MappingDevice& ids);

// Every control of a layout is one of the three event shapes, with a rest
// of -1, 0 or 1, and the layout names its mapping and where it came from.
void CheckLayout(const flutter::EncodableMap& layout);

// A bad line's reason is short and printable: it goes into the start-up
// line.
void CheckReason(const std::string& reason);

}  // namespace ostrel::fuzz

#endif  // FUZZ_MAPPING_PAD_H_
