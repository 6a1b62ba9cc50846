/*
 * Provides the gamepad handler tests with a standard scripted pad, byte reports in that pad's
 * layout, readable names for parameterised cases, and a fixture that wires the handler to scripted
 * raw input, a scripted parser, a recording messenger and a listening Dart side. Devices get
 * distinct fake handles whose preparsed data leads the parser to their script. Reports are joined
 * into one raw-input packet and passed to the handler, and the handler's return value is passed
 * back to the test.
 */
#include "tests/handler/gamepad_fixture.h"

#include <gmock/gmock.h>

#include <utility>

namespace ostrel::test {

// Drops every non-alphanumeric character and upper-cases a lowercase letter that starts a word, so
// "moving stick-up" becomes "MovingStickUp" and "2 axes" becomes "2Axes".
std::string CaseName::Identifier(const std::string& name) {
  std::string identifier;
  bool word_start = true;
  for (char c : name) {
    const bool alnum = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                       (c >= '0' && c <= '9');
    if (!alnum) {
      word_start = true;
      continue;
    }
    if (word_start && c >= 'a' && c <= 'z')
      c = static_cast<char>(c - 'a' + 'A');
    identifier += c;
    word_start = false;
  }
  return identifier;
}

ScriptedDevice StandardPad() {
  ScriptedDevice pad;
  // Returned last-usage-first, as the HID parser does for one Input item.
  pad.value_caps = {
      ValueCap(0x35, 0, 255, 8), ValueCap(0x34, 0, 255, 8),
      ValueCap(0x33, 0, 255, 8), ValueCap(0x32, 0, 255, 8),
      ValueCap(0x31, 0, 255, 8), ValueCap(0x30, 0, 255, 8),
      ValueCap(0x39, 0, 7, 4),
  };
  pad.values = {{0x30, 1, 8}, {0x31, 2, 8}, {0x32, 3, 8}, {0x33, 4, 8},
                {0x34, 5, 8}, {0x35, 6, 8}, {0x39, 7, 4}};
  pad.button_caps = 1;
  pad.max_usage_list_length = 4;
  // Button usages sit in report bytes 8 to 11, the four slots that PadReport fills.
  pad.button_offset = 8;
  pad.button_slots = 4;
  return pad;
}

std::vector<BYTE> PadReport(const PadState& state) {
  std::vector<BYTE> report = {0,        state.x,  state.y,  state.z,
                              state.rx, state.ry, state.rz, state.hat,
                              0,        0,        0,        0};
  // Buttons past the fourth are dropped, and unused slots stay 0.
  for (std::size_t i = 0; i < state.buttons.size() && i < 4; ++i) {
    report[8 + i] = state.buttons[i];
  }
  return report;
}

GamepadHandlerTest::GamepadHandlerTest()
    : handler(std::make_unique<GamepadHandler>(raw_input, parser)) {
  handler->Initialize(&messenger, window);
  EXPECT_TRUE(dart.Listen().success);
}

GamepadHandlerTest::~GamepadHandlerTest() {
  // The handler is destroyed before the checks, so any seam misuse during its teardown is also
  // caught.
  handler.reset();
  EXPECT_THAT(parser.misuse(), ::testing::IsEmpty());
  EXPECT_THAT(raw_input.misuse(), ::testing::IsEmpty());
}

HANDLE GamepadHandlerTest::AddDevice(ScriptedDevice script) {
  const HANDLE device = FakeHandle<void>(next_device_);
  // Handles step by 0x100 from 0x100, so the devices get 0x100, 0x200 and so on.
  next_device_ += 0x100;
  raw_input.devices[device].preparsed = parser.Add(std::move(script));
  return device;
}

bool GamepadHandlerTest::SendPacket(
    HANDLE device, ULONG report_length,
    const std::vector<std::vector<BYTE>>& reports) {
  std::vector<BYTE> bytes;
  for (const auto& report : reports) {
    bytes.insert(bytes.end(), report.begin(), report.end());
  }
  // The packet's report count is the number of reports.
  const HRAWINPUT packet = raw_input.AddPacket({HidPacket(
      device, report_length, static_cast<DWORD>(reports.size()), bytes)});
  return handler->HandleRawInput(packet);
}

bool GamepadHandlerTest::SendReport(HANDLE device,
                                    const std::vector<BYTE>& report) {
  return SendPacket(device, static_cast<ULONG>(report.size()), {report});
}

bool GamepadHandlerTest::SendPad(HANDLE device, const PadState& state) {
  return SendReport(device, PadReport(state));
}

}  // namespace ostrel::test
