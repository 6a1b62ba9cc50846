// What each part of a controller's input report means, worked out once at
// discovery from the HID parser's capabilities, and the fixed mapping
// tables it is built from: usages to Android axis ids, button usages to
// Android key codes, hat directions to D-pad keys.
#ifndef MANUAL_CONTROLS_CONTROLLER_LAYOUT_H_
#define MANUAL_CONTROLS_CONTROLLER_LAYOUT_H_

#include <cstddef>
#include <cstdint>
#include <vector>

#include "manual_controls/hid_usages.h"
#include "platform/windows_types.h"

// How an axis's value is read: around its midpoint (-1..1), from its minimum
// (0..1) unless its first sample lies near the midpoint, or always from its
// minimum.
enum class Centring : uint8_t {
  kMidpoint,
  kFirstSampleDecides,
  kMinimum,
};

struct AxisUsage {
  USAGE usage;
  int32_t axis_id;
  Centring centring;
};

// Z and Rz start out as the triggers (17 and 18, resting at their minimum);
// pads that put the right stick there are recognised by their first sample.
// Sliders, dials and wheels (0x36..0x38) are not listed and get no axis.
inline constexpr AxisUsage kAxisUsages[] = {
    {0x30, 0, Centring::kMidpoint},                        // X: left stick
    {0x31, 1, Centring::kMidpoint},                        // Y: left stick
    {0x32, 17, Centring::kFirstSampleDecides},             // Z: left trigger
    {0x33, 11, Centring::kMidpoint},                       // Rx: right stick
    {0x34, 12, Centring::kMidpoint},                       // Ry: right stick
    {0x35, 18, Centring::kFirstSampleDecides},             // Rz: right trigger
    {kHatSwitchUsage, -1, Centring::kFirstSampleDecides},  // hat: D-pad keys
};

// Axes that only the extended stream carries, on Android's numbers. A
// throttle, gas or brake rests at its minimum; a rudder, wheel or steering
// in the middle.
struct ExtendedAxisUsage {
  USAGE usage_page;
  USAGE usage;
  int32_t axis_id;
  Centring centring;
};

inline constexpr ExtendedAxisUsage kExtendedAxisUsages[] = {
    {kGenericDesktopPage, 0x36, 19, Centring::kMinimum},   // Slider: throttle
    {kGenericDesktopPage, 0x37, 20, Centring::kMidpoint},  // Dial: rudder
    {kGenericDesktopPage, 0x38, 21, Centring::kMidpoint},  // Wheel
    {kSimulationPage, 0xBB, 19, Centring::kMinimum},       // Throttle
    {kSimulationPage, 0xBA, 20, Centring::kMidpoint},      // Rudder
    {kSimulationPage, 0xC8, 21, Centring::kMidpoint},      // Steering: wheel
    {kSimulationPage, 0xC4, 22, Centring::kMinimum},       // Accelerator: gas
    {kSimulationPage, 0xC5, 23, Centring::kMinimum},       // Brake
};

// An extended axis whose id another axis of the device already has takes
// the next free generic axis (AXIS_GENERIC_1 to AXIS_GENERIC_16); past the
// last one it is dropped.
inline constexpr int32_t kFirstGenericAxis = 32;
inline constexpr int32_t kLastGenericAxis = 47;

struct ButtonKey {
  USAGE usage;
  int32_t key_code;
};

// Android key-event numbers. The button C and Z codes (98, 101) are never
// produced, and select and start are 109 and 108 in that order.
inline constexpr ButtonKey kButtonKeys[] = {
    {1, 96},    // A
    {2, 97},    // B
    {3, 99},    // X
    {4, 100},   // Y
    {5, 102},   // left shoulder
    {6, 103},   // right shoulder
    {7, 104},   // left trigger button
    {8, 105},   // right trigger button
    {9, 109},   // select
    {10, 108},  // start
    {11, 106},  // left thumb-stick button
    {12, 107},  // right thumb-stick button
};

// The extended stream's key codes beyond that table: buttons 13 to 16 as
// KEYCODE_BUTTON_13 to _16 (on game pads too, where Android would give 13
// to 15 other codes), and the consumer-page buttons that game pads use.
inline constexpr USAGE kFirstNumberedButton = 13;
inline constexpr USAGE kLastNumberedButton = 16;
inline constexpr int32_t kButton13KeyCode = 200;
inline constexpr ButtonKey kConsumerButtonKeys[] = {
    {kAcHomeUsage, 110},  // KEYCODE_BUTTON_MODE: Guide
    {kAcBackUsage, 4},    // KEYCODE_BACK: View
};

inline constexpr int32_t kHatDirections = 8;
// The hat direction of a device before its first report, of a hat at rest
// (null state), and of any value outside the hat's eight positions.
inline constexpr int32_t kHatDirectionNone = 255;

inline constexpr int32_t kDpadKeyCodes[] = {19, 20, 21,
                                            22};  // up down left right

// D-pad keys held per hat direction, clockwise from up in steps of 45
// degrees; the last row is the hat at rest.
inline constexpr uint8_t kHatDirectionKeys[kHatDirections + 1][4] = {
    // up down left right
    {1, 0, 0, 0},  // 0 up
    {1, 0, 0, 1},  // 1 up and right
    {0, 0, 0, 1},  // 2 right
    {0, 1, 0, 1},  // 3 down and right
    {0, 1, 0, 0},  // 4 down
    {0, 1, 1, 0},  // 5 down and left
    {0, 0, 1, 0},  // 6 left
    {1, 0, 1, 0},  // 7 up and left
    {0, 0, 0, 0},  // none
};

const AxisUsage* FindAxisUsage(USAGE usage);

// Android key-event number of a game-pad button usage (page 9), or -1 when
// the button has no key code and produces no event.
int32_t MapButtonUsage(USAGE usage);

// The number that names a button in the extended stream: its usage on the
// button page, the usage with its page (page << 16 | usage) on any other.
int32_t ButtonNumber(USAGE usage_page, USAGE usage);
// Today's key code of a button number: only the button page's buttons of
// MapButtonUsage have one; -1 for the rest.
int32_t MapButtonNumber(int32_t button);
// The extended stream's key code of a button number, -1 for none.
int32_t MapExtendedButton(int32_t button);

// The D-pad keys held in a hat direction; any direction outside 0..7 holds
// none.
const uint8_t* HatKeys(int32_t direction);

// One value field of a controller's input report that becomes an axis or
// the hat.
struct AxisDescriptor {
  USAGE usage_page = kGenericDesktopPage;
  USAGE usage = 0;
  int32_t logical_min = 0;
  // With the unsigned-maximum mend applied (see BuildControllerLayout).
  int32_t logical_max = 0;
  USHORT bit_size = 0;
  // Android motion-event axis number; -1 for the hat, which never uses it.
  int32_t axis_id = 0;
  bool is_hat = false;
  // Carried by the extended stream only (see ControllerLayout).
  bool extended = false;
  USHORT data_index = 0;
  Centring centring = Centring::kMidpoint;
  // Where the decoding state keeps this usage's last raw value. Descriptors
  // of one usage share the entry; the hat has none.
  std::size_t value_slot = 0;
  // The first descriptor of its usage in capability order: it made the
  // usage's value slot, and its range alone decides whether the usage is
  // away from rest when the device goes. Never set for the hat.
  bool first_of_usage = false;
  // Z of an Xbox pad's XInput collection, which holds both triggers (see
  // merged_triggers.h): today's stream carries it as it is, the extended
  // stream each trigger on an axis of its own instead.
  bool merged_triggers = false;
};

// A consumer-page button that the extended stream tells of, and the report
// that carries it: Xbox pads over Bluetooth send AC Back in their input
// report and AC Home in a report of its own.
struct ConsumerButton {
  USAGE usage;
  UCHAR report_id;
};

// Their held state is a bit each.
inline constexpr std::size_t kMaxConsumerButtons = 32;

struct ControllerLayout {
  // In capability order, one per listed usage a capability names; a usage
  // named twice gets two.
  std::vector<AxisDescriptor> axes;
  // Distinct axis usages, each with one value slot.
  std::size_t value_slots = 0;
  // The axes that only the extended stream carries, in capability order.
  // Each is a field of its own, read by its data index, since one usage can
  // stand for several fields (two sliders); its value slot is its place
  // here.
  std::vector<AxisDescriptor> extended_axes;
  // Most button usages one input report can hold; 0 without input buttons.
  ULONG button_list_length = 0;
  // Most data items one input report can hold, for reading extended axes by
  // data index; set at discovery for a layout that has any.
  ULONG data_list_length = 0;
  // Button-page usages the device declares; the most one report can hold
  // when its button capabilities cannot be read.
  int32_t button_usages = 0;
  // The button-page usages themselves, as first..last ranges in capability
  // order; empty when the button capabilities cannot be read.
  struct UsageRange {
    USAGE first;
    USAGE last;
  };
  std::vector<UsageRange> button_ranges;
  // Ascending by usage, at most kMaxConsumerButtons.
  std::vector<ConsumerButton> consumer_buttons;
  // Most consumer-page usages one input report can hold; set at discovery
  // for a layout that has consumer buttons.
  ULONG consumer_list_length = 0;

  // The index in `axes` of the merged trigger axis, or -1.
  int32_t merged_trigger_axis = -1;

  bool HasExtendedAxes() const { return !extended_axes.empty(); }
};

// The layout of a controller whose input value capabilities are `value_caps`
// (entries that the parser left zero have usage page 0 and are passed over)
// and whose button usage list holds `button_list_length` usages.
ControllerLayout BuildControllerLayout(
    const std::vector<HIDP_VALUE_CAPS>& value_caps, ULONG button_list_length);

// Adds what the input button capabilities `button_caps` tell: how many
// button-page usages there are and which consumer-page buttons of
// kConsumerButtonKeys the device has. Entries the parser left zero have
// usage page 0 and are passed over.
void AddButtonCaps(const std::vector<HIDP_BUTTON_CAPS>& button_caps,
                   ControllerLayout& layout);

#endif  // MANUAL_CONTROLS_CONTROLLER_LAYOUT_H_
