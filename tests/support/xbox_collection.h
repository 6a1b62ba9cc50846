// An Xbox 360 pad as Windows shows it to raw input: its XInput HID
// collection (the corpus's xbox_xinput_hid, whose two triggers share one Z
// axis), scripted for the HID parser, and XInput's slots beside it.
#ifndef TESTS_SUPPORT_XBOX_COLLECTION_H_
#define TESTS_SUPPORT_XBOX_COLLECTION_H_

#include <array>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/windows_types.h"
#include "platform/xinput_api.h"
#include "tests/support/scripted_hid_parser.h"

namespace ostrel::test {

inline constexpr char16_t kXInputPath[] =
    u"\\\\?\\HID#VID_045E&PID_028E&IG_00#1&2d595ca7&0&0000#{4d1e55b2}";
inline constexpr RID_DEVICE_INFO_HID kXbox360Info = {0x045E, 0x028E, 0x0114,
                                                     0x01, 0x05};

// XInput's slots, as a test sets them. A slot without state has no pad.
class ScriptedXInput final : public XInputApi {
 public:
  DWORD XInputGetState(DWORD user_index, XINPUT_STATE* state) override;

  std::array<std::optional<XINPUT_GAMEPAD>, 4> slots;
  DWORD failure = ERROR_SUCCESS;  // every call fails with it when set
  int calls = 0;

 private:
  DWORD packet = 0;
};

// One state of the pad, on both sides: what its HID collection reports and
// what XInput shows.
struct XboxState {
  XboxState(int left = 0, int right = 0, std::vector<int> held = {},
            int hat_value = 0)
      : left_trigger(left),
        right_trigger(right),
        buttons(std::move(held)),
        hat(hat_value) {}
  int left_trigger, right_trigger;  // 0..255
  std::vector<int> buttons;         // HID buttons 1..10
  // The D-pad as the collection's hat: 1 up, clockwise to 8 up-left; 0 at
  // rest.
  int hat;
};

XINPUT_GAMEPAD XInputOf(const XboxState& state);

// The collection's report as the script lays it out: [0] report ID 0,
// [1] Y, [3] X, [5] Ry, [7] Rx, [9] Z (16 bits each, 0x8000 at rest),
// [11] hat (1..8, 0 at rest), [12..13] buttons 1..16, a bit each. Z is
// 0x8000 + (left - right) * 128, as Windows and Wine write it.
std::vector<BYTE> XboxReport(const XboxState& state);

// The collection, laid out as XboxReport writes it. Without the corpus
// there is no collection to test: the program stops with the reason.
ScriptedDevice XInputCollection(const std::string& corpus_dir);

}  // namespace ostrel::test

#endif  // TESTS_SUPPORT_XBOX_COLLECTION_H_
