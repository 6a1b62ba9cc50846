// A handler wired to scripted seams and to a Dart side that listens.
#ifndef TESTS_HANDLER_GAMEPAD_FIXTURE_H_
#define TESTS_HANDLER_GAMEPAD_FIXTURE_H_

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "manual_controls/gamepad_handler.h"
#include "tests/handler/dart_side.h"
#include "tests/support/recording_messenger.h"
#include "tests/support/scripted_hid_parser.h"
#include "tests/support/scripted_raw_input.h"

namespace ostrel::test {

// The pad most tests use. Report layout:
//   [0] report ID 0, [1] X, [2] Y, [3] Z, [4] Rx, [5] Ry, [6] Rz (all 8-bit
//   0..255), [7] hat (low nibble, 0..7, 8 = null), [8..11] held button
//   usages, one per byte, 0 for an empty slot.
struct PadState {
  BYTE x = 128, y = 128, z = 0, rx = 128, ry = 128, rz = 0, hat = 8;
  std::vector<BYTE> buttons;
};
constexpr ULONG kPadReportLength = 12;
ScriptedDevice StandardPad();
std::vector<BYTE> PadReport(const PadState& state);

// Names parameterised cases after their `name` field.
struct CaseName {
  template <typename Case>
  std::string operator()(const ::testing::TestParamInfo<Case>& info) const {
    return Identifier(info.param.name);
  }
  static std::string Identifier(const std::string& name);
};

class GamepadHandlerTest : public ::testing::Test {
 protected:
  GamepadHandlerTest();
  ~GamepadHandlerTest() override;

  // A device whose preparsed data leads the parser to this script.
  HANDLE AddDevice(ScriptedDevice script);
  // One packet with the given reports, all of report_length bytes.
  bool SendPacket(HANDLE device, ULONG report_length,
                  const std::vector<std::vector<BYTE>>& reports);
  bool SendReport(HANDLE device, const std::vector<BYTE>& report);
  bool SendPad(HANDLE device, const PadState& state);
  std::vector<Event> Events() { return dart.TakeEvents(); }

  ScriptedRawInput raw_input;
  ScriptedHidParser parser;
  RecordingMessenger messenger;
  DartSide dart{messenger};
  const HWND window = FakeHandle<HWND__>(0x7700);
  std::unique_ptr<GamepadHandler> handler;

 private:
  std::uintptr_t next_device_ = 0x100;
};

}  // namespace ostrel::test

#endif  // TESTS_HANDLER_GAMEPAD_FIXTURE_H_
