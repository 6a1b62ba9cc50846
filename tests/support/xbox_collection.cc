/*
 * Builds the Xbox pad fixtures that let one pad state be fed both through HID and through XInput.
 * XInputCollection takes the pad's capabilities from the corpus and adds its report layout.
 * XboxReport writes an XboxState into a report of that layout, while XInputOf turns the same state
 * into an XInput gamepad. ScriptedXInput hands out such gamepads per user slot.
 */
#include "tests/support/xbox_collection.h"

#include <cstdio>
#include <cstdlib>

#include "tests/support/corpus_caps.h"

namespace ostrel::test {
namespace {

// Button n, from 1 to 10, takes entry n - 1.
constexpr WORD kXInputButtonBits[10] = {0x1000, 0x2000, 0x4000, 0x8000, 0x0100,
                                        0x0200, 0x0020, 0x0010, 0x0040, 0x0080};
// XInput's D-pad bits for hat values 1 (up) to 8 (up-left), clockwise.
constexpr WORD kUp = 0x0001, kDown = 0x0002, kLeft = 0x0004, kRight = 0x0008;
constexpr WORD kXInputDpad[8] = {kUp,   kUp | kRight,  kRight, kDown | kRight,
                                 kDown, kDown | kLeft, kLeft,  kUp | kLeft};

// Little-endian: the low byte goes first.
void Put16(std::vector<BYTE>& report, std::size_t offset, unsigned value) {
  report[offset] = static_cast<BYTE>(value & 0xFF);
  report[offset + 1] = static_cast<BYTE>(value >> 8);
}

// The corpus device `name`'s capabilities, with nothing yet of where its
// values lie in a report.
bool ReadCorpusDevice(const std::string& corpus_dir, const char* name,
                      ScriptedDevice* device, std::string* error) {
  CorpusCaps caps;
  if (!ReadCorpusCaps(corpus_dir + "/descriptors/" + name + ".caps.txt", &caps,
                      error)) {
    return false;
  }
  *device = ScriptedDevice();
  device->value_caps = caps.value_caps;
  device->button_caps = caps.button_caps;
  device->max_usage_list_length = caps.max_usage_list_length;
  return true;
}

}  // namespace

DWORD ScriptedXInput::XInputGetState(DWORD user_index, XINPUT_STATE* state) {
  ++calls;
  // The slot range is tested before the scripted failure, so an index past the slots always reads
  // as not connected.
  if (user_index >= slots.size()) return ERROR_DEVICE_NOT_CONNECTED;
  if (failure != ERROR_SUCCESS) return failure;
  const std::optional<XINPUT_GAMEPAD>& slot = slots[user_index];
  if (!slot.has_value()) return ERROR_DEVICE_NOT_CONNECTED;
  // The packet number rises only on successful reads.
  state->dwPacketNumber = ++packet;
  state->Gamepad = *slot;
  return ERROR_SUCCESS;
}

XINPUT_GAMEPAD XInputOf(const XboxState& state) {
  XINPUT_GAMEPAD gamepad{};
  for (int button : state.buttons) {
    gamepad.wButtons |= kXInputButtonBits[button - 1];
  }
  // Hat 0, or anything past 8, adds no D-pad bits.
  if (state.hat >= 1 && state.hat <= 8) {
    gamepad.wButtons |= kXInputDpad[state.hat - 1];
  }
  gamepad.bLeftTrigger = static_cast<BYTE>(state.left_trigger);
  gamepad.bRightTrigger = static_cast<BYTE>(state.right_trigger);
  return gamepad;
}

std::vector<BYTE> XboxReport(const XboxState& state) {
  std::vector<BYTE> report(14, 0);
  // Byte 0 stays 0, the report ID the layout below uses, and these four axes sit at their centre,
  // 0x8000.
  Put16(report, 1, 0x8000);
  Put16(report, 3, 0x8000);
  Put16(report, 5, 0x8000);
  Put16(report, 7, 0x8000);
  // Both triggers share one axis: left 255 with right 0 gives 0x8000 + 32640 = 0xFF80, and right
  // 255 alone gives 0x0080.
  Put16(report, 9,
        static_cast<unsigned>(
            0x8000 + (state.left_trigger - state.right_trigger) * 128));
  report[11] = static_cast<BYTE>(state.hat);
  for (int button : state.buttons) {
    report[12 + (button - 1) / 8] |=
        static_cast<BYTE>(1u << ((button - 1) % 8));
  }
  return report;
}

ScriptedDevice XInputCollection(const std::string& corpus_dir) {
  ScriptedDevice device;
  std::string error;
  if (!ReadCorpusDevice(corpus_dir, "xbox_xinput_hid", &device, &error)) {
    std::fprintf(stderr, "the Xbox pad's XInput collection: %s\n",
                 error.c_str());
    std::abort();
  }
  // Offsets and widths match XboxReport: five 16-bit values from byte 1, the 4-bit hat at byte 11,
  // then 16 button bits at bytes 12 and 13.
  device.values = {{0x31, 1, 16}, {0x30, 3, 16}, {0x34, 5, 16},
                   {0x33, 7, 16}, {0x32, 9, 16}, {0x39, 11, 4}};
  device.button_offset = 12;
  device.button_slots = 16;
  device.button_bits = true;
  return device;
}

}  // namespace ostrel::test
