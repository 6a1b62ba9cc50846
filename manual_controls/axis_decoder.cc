// Axes and the hat switch: raw values to normalised axis events and D-pad
// key transitions.
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "manual_controls/gamepad_handler.h"
#include "manual_controls/hid_usages.h"

namespace {

constexpr int32_t kHatDirections = 8;
// A first sample this close to the midpoint (as a share of the half range)
// marks an axis that rests in the middle, such as a right stick on Z/Rz.
constexpr double kCentreShare = 0.3;

constexpr int32_t kDpadKeyCodes[] = {19, 20, 21, 22};  // up, down, left, right

// D-pad keys held per hat direction, clockwise from up in steps of 45
// degrees; the last row is the hat at rest.
constexpr uint8_t kHatDirectionKeys[kHatDirections + 1][4] = {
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

const uint8_t* HatKeys(int32_t direction) {
  if (direction < 0 || direction >= kHatDirections) {
    return kHatDirectionKeys[kHatDirections];
  }
  return kHatDirectionKeys[direction];
}

// The field's bits as a signed number when the range is signed. Unsigned
// ranges keep the bits as they are: Microsoft pads declare their hat as 1..8
// in 4 bits with 0 as the null state, and reading 8 (up and left) as a 4-bit
// two's-complement number would turn it into -8, the hat at rest.
int32_t FieldValue(ULONG raw, const AxisDescriptor& axis) {
  const USHORT bits = axis.bit_size;
  if (axis.logical_min >= 0 || bits < 1 || bits > 31) {
    return static_cast<int32_t>(raw);
  }
  const uint32_t mask = (uint32_t{1} << bits) - 1;
  uint32_t value = static_cast<uint32_t>(raw) & mask;
  if ((value & (uint32_t{1} << (bits - 1))) != 0) value |= ~mask;
  return static_cast<int32_t>(value);
}

int32_t HatDirection(int32_t value, const AxisDescriptor& hat) {
  if (value < hat.logical_min || value > hat.logical_max) {
    return kHatDirectionNone;
  }
  const int64_t offset = int64_t{value} - hat.logical_min;
  return offset < kHatDirections ? static_cast<int32_t>(offset)
                                 : kHatDirectionNone;
}

bool RestsInTheMiddle(int32_t first_value, const AxisDescriptor& axis) {
  const double half =
      static_cast<double>(int64_t{axis.logical_max} - axis.logical_min) * 0.5;
  const double mid =
      (static_cast<double>(axis.logical_max) + axis.logical_min) * 0.5;
  return half > 0 && half * kCentreShare > std::fabs(first_value - mid);
}

}  // namespace

// Widths and offsets in 64 bits: a 32-bit field can declare a range wider
// than a signed 32-bit number holds.
double NormalizeAxisValue(int32_t value, const AxisDescriptor& axis) {
  const int32_t min = axis.logical_min;
  const int32_t max = axis.logical_max;
  if (max == min) return 0.0;
  const int64_t width = int64_t{max} - min;
  if (axis.centred) {
    const double mid = (static_cast<double>(max) + min) * 0.5;
    const double half = static_cast<double>(width) * 0.5;
    return std::clamp((value - mid) / half, -1.0, 1.0);
  }
  return std::clamp(
      static_cast<double>(int64_t{value} - min) / static_cast<double>(width),
      0.0, 1.0);
}

void GamepadHandler::DecodeAxes(BYTE* report, ULONG report_length,
                                GamepadDevice& device) {
  const auto preparsed =
      reinterpret_cast<PHIDP_PREPARSED_DATA>(device.preparsed_data.data());
  for (AxisDescriptor& axis : device.axes) {
    ULONG raw = 0;
    // A report that does not carry the usage (another report ID) fails the
    // read; the axis keeps its state until a report that carries it.
    if (hid_parser_.HidP_GetUsageValue(HidP_Input, kGenericDesktopPage, 0,
                                       axis.usage, &raw, preparsed,
                                       reinterpret_cast<PCHAR>(report),
                                       report_length) != HIDP_STATUS_SUCCESS) {
      continue;
    }
    const int32_t value = FieldValue(raw, axis);

    if (axis.is_hat) {
      // All hats of a device share one last direction.
      const int32_t direction = HatDirection(value, axis);
      if (direction == device.last_hat_direction) continue;
      if (device.initialized) {
        SendHatChange(device.device_id, device.last_hat_direction, direction);
      }
      device.last_hat_direction = direction;
      continue;
    }

    LastRawValue& stored = device.last_raw_values[axis.value_slot];
    if (!stored.seen) {
      stored = {true, value};
      if (!axis.centred && RestsInTheMiddle(value, axis)) axis.centred = true;
      if (device.initialized) {
        SendAxisEvent(device.device_id, axis.axis_id,
                      NormalizeAxisValue(value, axis));
      }
      continue;
    }
    // The same raw value normalises to the same number: nothing moved. Most
    // reports of a pad at rest end here.
    if (value == stored.raw) continue;
    // Measured against the last reported value, not the last sample, so
    // that a slow drift is reported once it has added up.
    const double normalized = NormalizeAxisValue(value, axis);
    if (std::fabs(normalized - NormalizeAxisValue(stored.raw, axis)) >
        kAxisChangeThreshold) {
      stored.raw = value;
      if (device.initialized) {
        SendAxisEvent(device.device_id, axis.axis_id, normalized);
      }
    }
  }
}

void GamepadHandler::SendHatChange(int32_t device_id, int32_t from_direction,
                                   int32_t to_direction) {
  const uint8_t* from = HatKeys(from_direction);
  const uint8_t* to = HatKeys(to_direction);
  for (int column = 0; column < 4; ++column) {
    if (from[column] != to[column]) {
      SendButtonEvent(device_id, kDpadKeyCodes[column], to[column] != 0);
    }
  }
}
