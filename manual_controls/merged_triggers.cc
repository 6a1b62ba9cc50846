/*
 * Recognizes an XInput pad's HID collection whose one Z axis holds both triggers, flags that axis
 * in the pad's layout, and turns its raw readings back into two trigger values. MarkMergedTriggers
 * flags Z only when both the path test and the shape test pass. SplitMergedTriggers reads a raw Z
 * against the axis's logical range. FitsMergedAxis compares only trigger differences, since Z
 * keeps nothing else.
 */
#include "manual_controls/merged_triggers.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

#include "manual_controls/hid_usages.h"

namespace {

constexpr USAGE kX = 0x30, kY = 0x31, kZ = 0x32, kRx = 0x33, kRy = 0x34,
                kRz = 0x35, kSlider = 0x36, kDial = 0x37, kWheel = 0x38;

bool IsAxisUsage(USAGE usage) { return usage >= kX && usage <= kWheel; }

double Clamped(double value) { return std::clamp(value, 0.0, 1.0); }

}  // namespace

bool HasMergedTriggerShape(const std::vector<HIDP_VALUE_CAPS>& value_caps) {
  // One counter per usage from X to Wheel, indexed by usage - kX; a range capability counts once
  // for each usage it covers.
  int count[kWheel - kX + 1] = {};
  for (const HIDP_VALUE_CAPS& caps : value_caps) {
    if (caps.UsagePage == kSimulationPage) return false;
    if (caps.UsagePage != kGenericDesktopPage) continue;
    const USAGE first =
        caps.IsRange ? caps.Range.UsageMin : caps.NotRange.Usage;
    const USAGE last = caps.IsRange ? caps.Range.UsageMax : caps.NotRange.Usage;
    for (unsigned usage = first; usage <= last; ++usage) {
      if (IsAxisUsage(static_cast<USAGE>(usage))) ++count[usage - kX];
    }
  }
  for (USAGE usage : {kX, kY, kRx, kRy}) {
    if (count[usage - kX] == 0) return false;
  }
  // Exactly one Z, with Rz, Slider, Dial and Wheel absent.
  if (count[kZ - kX] != 1) return false;
  for (USAGE usage : {kRz, kSlider, kDial, kWheel}) {
    if (count[usage - kX] != 0) return false;
  }
  return true;
}

bool IsXInputCollectionPath(const std::u16string& interface_path) {
  constexpr char16_t kMark[] = u"&IG_";
  constexpr std::size_t kLength = 4;
  if (interface_path.size() < kLength) return false;
  // A plain substring search that upper-cases ASCII letters first, so "&ig_" matches as well.
  for (std::size_t i = 0; i + kLength <= interface_path.size(); ++i) {
    bool same = true;
    for (std::size_t k = 0; k < kLength && same; ++k) {
      char16_t c = interface_path[i + k];
      if (c >= u'a' && c <= u'z') c = static_cast<char16_t>(c - u'a' + u'A');
      same = c == kMark[k];
    }
    if (same) return true;
  }
  return false;
}

void MarkMergedTriggers(const std::u16string& interface_path,
                        const std::vector<HIDP_VALUE_CAPS>& value_caps,
                        ControllerLayout& layout) {
  if (!IsXInputCollectionPath(interface_path) ||
      !HasMergedTriggerShape(value_caps)) {
    return;
  }
  // Only the first plain Z (not a hat, not extended) is flagged, and its index is kept in the
  // layout.
  for (std::size_t i = 0; i < layout.axes.size(); ++i) {
    AxisDescriptor& axis = layout.axes[i];
    if (axis.usage_page == kGenericDesktopPage && axis.usage == kZ &&
        !axis.is_hat && !axis.extended) {
      axis.merged_triggers = true;
      layout.merged_trigger_axis = static_cast<int32_t>(i);
      return;
    }
  }
}

TriggerPair SplitMergedTriggers(ULONG raw_z, LONG logical_min,
                                LONG logical_max) {
  TriggerPair triggers;
  const double min = logical_min;
  const double max = logical_max;
  // An empty or reversed range leaves both triggers at 0.
  if (!(max > min)) return triggers;
  // Windows' XUSB collection and Wine's winexinput.sys both write
  // 0x8000 + (left - right) * 128 with 8-bit triggers, so a full press
  // lies 255 * 128 from rest, short of the logical end. Other ranges are
  // taken as spanning from rest to their ends.
  const double rest = (min + max + 1.0) / 2.0;
  // A full 0..0xFFFF range is read as the XUSB encoding: rest is 32768, so raw 65408 gives left
  // 1.0, and raw 19968 gives right 12800 / 32640, about 0.39.
  const bool sixteen_bit = logical_min == 0 && logical_max == 0xFFFF;
  const double up = sixteen_bit ? 255.0 * 128.0 : max - rest;
  const double down = sixteen_bit ? 255.0 * 128.0 : rest - min;
  const double z = static_cast<double>(raw_z);
  if (z > rest) triggers.left = Clamped((z - rest) / up);
  if (z < rest) triggers.right = Clamped((rest - z) / down);
  return triggers;
}

bool FitsMergedAxis(const TriggerPair& from_xinput, const TriggerPair& split) {
  // Z keeps 8-bit triggers' difference in steps of 1/255; a few steps of
  // slack cover pads that round differently.
  constexpr double kSlack = 3.0 / 255.0;
  // For example, XInput left 0.5 and right 0.5 give 0. That matches a split of 0, since Z never
  // records that both triggers were pressed.
  const double xinput = from_xinput.left - from_xinput.right;
  const double merged = split.left - split.right;
  return std::fabs(xinput - merged) <= kSlack;
}
