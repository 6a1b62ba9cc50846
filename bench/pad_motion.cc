/*
 * Turns pad states into HID input report bytes and generates a seeded stream of those states. Each
 * layout field gets a role from its usage page and usage, and the role decides how WriteReport
 * scales its value to raw bits and how Next moves it. Next and Rest change state_ and then call
 * Emit, which writes the report and counts the key changes since the previous one.
 */
#include "bench/pad_motion.h"

#include <algorithm>
#include <bitset>
#include <cmath>
#include <cstring>
#include <utility>

namespace ostrel::stream {
namespace {

constexpr USAGE kHat = 0x39;

enum class Role { kStick, kTrigger, kHat, kCounter };

// Both pads put the right stick on Z and Rz; the triggers are Rx and Ry on
// the DualShock and simulation controls on the Xbox pad.
Role RoleOf(const Field& field) {
  // Vendor-defined pages are the counter; anything not the hat or X, Y, Z, Rz, including Rx, Ry
  // and the simulation page, is a trigger.
  if (field.usage_page >= 0xFF00) return Role::kCounter;
  if (field.usage_page == 0x01 && field.usage == kHat) return Role::kHat;
  if (field.usage_page == 0x01 &&
      (field.usage == 0x30 || field.usage == 0x31 || field.usage == 0x32 ||
       field.usage == 0x35)) {
    return Role::kStick;
  }
  return Role::kTrigger;
}

// Which D-pad keys (up, right, down, left) a hat direction holds; -1 holds
// none.
std::bitset<4> HatKeys(int direction) {
  if (direction < 0) return {};
  std::bitset<4> keys;
  // Up for 7, 0 and 1; right for 1..3; down for 3..5; left for 5..7: so 1 holds up and right, and
  // 4 holds down only.
  keys[0] = direction == 7 || direction <= 1;
  keys[1] = direction >= 1 && direction <= 3;
  keys[2] = direction >= 3 && direction <= 5;
  keys[3] = direction >= 5;
  return keys;
}

void WriteBits(BYTE* report, std::uint32_t bit_offset, USHORT bits,
               ULONG value) {
  // Bit i of value lands at bit bit_offset + i, low bit first in each byte: offset 44 is byte 5,
  // bit 4. Clearing as well as setting lets a field overwrite old bits.
  for (USHORT i = 0; i < bits; ++i) {
    const std::uint32_t bit = bit_offset + i;
    const BYTE mask = static_cast<BYTE>(1u << (bit % 8));
    if ((value >> i) & 1u) {
      report[bit / 8] |= mask;
    } else {
      report[bit / 8] &= static_cast<BYTE>(~mask);
    }
  }
}

ULONG Centre(const Field& field) {
  // Summed in 64 bits: 0..255 gives 127, and 0..65535 gives 32767.
  return static_cast<ULONG>(
      (static_cast<std::int64_t>(field.logical_min) + field.logical_max) / 2);
}

}  // namespace

ReportLayout Ds4UsbLayout() {
  ReportLayout layout;
  layout.report_id = 0x01;
  layout.length = 64;
  // Last usage first within one main item, as the HID parser returns them.
  layout.values = {
      {0x01, 0x35, 32, 8, 0, 255}, {0x01, 0x32, 24, 8, 0, 255},
      {0x01, 0x31, 16, 8, 0, 255}, {0x01, 0x30, 8, 8, 0, 255},
      {0x01, kHat, 40, 4, 0, 7},   {0xFF00, 0x20, 58, 6, 0, 127},
      {0x01, 0x34, 72, 8, 0, 255}, {0x01, 0x33, 64, 8, 0, 255},
  };
  // The 14 buttons fill bits 44..57, between the hat at bit 40 and the counter at 58.
  layout.buttons_bit_offset = 44;
  layout.button_count = 14;
  return layout;
}

ReportLayout XboxOneSBluetoothLayout() {
  ReportLayout layout;
  layout.report_id = 0x01;
  layout.length = 17;
  layout.values = {
      {0x01, 0x31, 24, 16, 0, 65535}, {0x01, 0x30, 8, 16, 0, 65535},
      {0x01, 0x35, 56, 16, 0, 65535}, {0x01, 0x32, 40, 16, 0, 65535},
      {0x02, 0xC5, 72, 10, 0, 1023},  {0x02, 0xC4, 88, 10, 0, 1023},
      {0x01, kHat, 104, 4, 1, 8},
  };
  layout.buttons_bit_offset = 112;
  layout.button_count = 15;
  return layout;
}

PadState Ds4UsbState(double sticks, double triggers, double x, int hat,
                     std::uint32_t buttons) {
  // The layout's fields: Rz, Z, Y, X, hat, counter, Ry, Rx.
  PadState state;
  // The hat and counter slots stay 0: the hat comes from `hat`, and the counter writes its
  // minimum.
  state.values = {sticks, sticks, sticks, x, 0.0, 0.0, triggers, triggers};
  state.hat = hat;
  state.buttons = buttons;
  return state;
}

void WriteReport(const ReportLayout& layout, const PadState& state,
                 BYTE* report) {
  // Clearing first zeroes bits no field covers; field bits start at 8, past the report ID.
  std::memset(report, 0, layout.length);
  report[0] = layout.report_id;
  for (std::size_t i = 0; i < layout.values.size(); ++i) {
    const Field& field = layout.values[i];
    const double value = state.values[i];
    ULONG raw = 0;
    switch (RoleOf(field)) {
      case Role::kHat:
        // At rest the hat reports the value just outside its range: 8 for
        // 0..7 and 0 for 1..8.
        raw = state.hat < 0 ? static_cast<ULONG>(field.logical_min == 0
                                                     ? field.logical_max + 1
                                                     : field.logical_min - 1)
                            : static_cast<ULONG>(field.logical_min + state.hat);
        break;
      case Role::kStick: {
        const double half =
            (static_cast<double>(field.logical_max) - field.logical_min) / 2;
        // On 0..255, half is 127.5: 0 gives 127, 1 gives 254.5 rounded to 255, and -1 gives -0.5
        // clamped to 0.
        raw = static_cast<ULONG>(
            std::lround(std::clamp(Centre(field) + value * half,
                                   static_cast<double>(field.logical_min),
                                   static_cast<double>(field.logical_max))));
        break;
      }
      case Role::kTrigger:
      case Role::kCounter:
        // 0.5 on 0..1023 gives 511.5, rounded to 512.
        raw = static_cast<ULONG>(
            std::lround(field.logical_min +
                        value * (static_cast<double>(field.logical_max) -
                                 field.logical_min)));
        break;
    }
    WriteBits(report, field.bit_offset, field.bits, raw);
  }
  for (USHORT i = 0; i < layout.button_count; ++i) {
    WriteBits(report, layout.buttons_bit_offset + i, 1,
              (state.buttons >> i) & 1u);
  }
}

PadMotion::PadMotion(ReportLayout layout, std::uint64_t seed)
    : layout_(std::move(layout)), random_(seed | 1) {
  state_.values.assign(layout_.values.size(), 0.0);
  trigger_target_.assign(layout_.values.size(), 0.0);
}

double PadMotion::Uniform() {
  // xorshift64*: fast, and the same sequence on every platform.
  random_ ^= random_ >> 12;
  random_ ^= random_ << 25;
  random_ ^= random_ >> 27;
  // The 53 bits left after the shift are scaled into [0, 1).
  return static_cast<double>((random_ * 2685821657736338717ull) >> 11) *
         (1.0 / 9007199254740992.0);
}

void PadMotion::Next(BYTE* report) {
  for (std::size_t i = 0; i < layout_.values.size(); ++i) {
    const Field& field = layout_.values[i];
    double& value = state_.values[i];
    switch (RoleOf(field)) {
      case Role::kStick: {
        // Mostly resting with a little jitter, now and then flicked.
        if (Uniform() < 0.003) {
          value = Uniform() * 2 - 1;
        } else {
          // Decays 2% a report toward the centre, with jitter within ±0.002.
          value = value * 0.98 + (Uniform() - 0.5) * 0.004;
        }
        break;
      }
      case Role::kTrigger:
        if (Uniform() < 0.004) trigger_target_[i] = 1.0 - trigger_target_[i];
        // At most 0.1 a report, so a full pull or release after a target flip takes ten reports.
        value += std::clamp(trigger_target_[i] - value, -0.1, 0.1);
        break;
      case Role::kCounter:
        // Steps of 1/127 up to 1.0, then back to 0, so the raw counter wraps.
        value = value >= 1.0 ? 0.0 : value + 1.0 / 127;
        break;
      case Role::kHat:
        break;
    }
  }
  if (Uniform() < 0.005) {
    // At rest a third of the time.
    state_.hat = static_cast<int>(Uniform() * 12) - 4;
    if (state_.hat < 0) state_.hat = -1;
  }
  if (Uniform() < 0.02) {
    // Toggles one button picked uniformly among button_count.
    state_.buttons ^= 1u << static_cast<int>(Uniform() * layout_.button_count);
  }
  Emit(report);
}

void PadMotion::Rest(BYTE* report) {
  for (std::size_t i = 0; i < layout_.values.size(); ++i) {
    // Rest leaves the counter where Next left it.
    if (RoleOf(layout_.values[i]) != Role::kCounter) state_.values[i] = 0.0;
    trigger_target_[i] = 0.0;
  }
  state_.hat = -1;
  state_.buttons = 0;
  Emit(report);
}

void PadMotion::Emit(BYTE* report) {
  WriteReport(layout_, state_, report);
  // The first report only sets the baseline.
  if (!first_) {
    // Usages 1..12 have key codes; the D-pad keys follow the hat.
    const std::uint32_t keyed = (last_buttons_ ^ state_.buttons) & 0xFFFu;
    // Each toggled keyed button counts once, plus each D-pad key that changes: hat 1 to 2 releases
    // up only, one event; rest to 1 presses two.
    key_events_ += std::bitset<32>(keyed).count() +
                   (HatKeys(last_hat_) ^ HatKeys(state_.hat)).count();
  }
  first_ = false;
  last_hat_ = state_.hat;
  last_buttons_ = state_.buttons;
}

}  // namespace ostrel::stream
