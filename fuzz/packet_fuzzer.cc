// The packet path under fuzzing: a script of raw-input packets, removals and
// the Dart side's listen and cancel calls runs through one GamepadHandler
// whose Raw Input and HID parser answer from the same script, lies
// included. Beyond the sanitizers, the seams fault on any call that breaks
// their contract, and the Dart side faults on any event that breaks the
// channel's rules (see scripted_platform.h and checking_messenger.h).
#include <cstddef>
#include <cstdint>

#include "fuzz/checking_messenger.h"
#include "fuzz/packet_script.h"
#include "fuzz/scripted_platform.h"
#include "manual_controls/gamepad_handler.h"

namespace {

using ostrel::fuzz::CheckingMessenger;
using ostrel::fuzz::DeviceHandleValue;
using ostrel::fuzz::ScriptedPlatform;
using ostrel::fuzz::ScriptReader;
using ostrel::fuzz::Step;

// Long scripts add little that shorter ones do not, and cost time.
constexpr int kMaxSteps = 64;

void Run(const Step& step, GamepadHandler& handler, ScriptedPlatform& platform,
         CheckingMessenger& messenger) {
  switch (step.kind) {
    case Step::Kind::kPacket: {
      const HRAWINPUT input = platform.BeginPacket(step.packet);
      platform.EndPacket(handler.HandleRawInput(input));
      break;
    }
    case Step::Kind::kRemoval: {
      const std::int32_t id = platform.KnownDeviceId(step.device_slot);
      messenger.set_expected_device([id] { return id; });
      handler.OnDeviceRemoved(
          reinterpret_cast<HANDLE>(DeviceHandleValue(step.device_slot)));
      if (id >= 0 && messenger.listening()) messenger.RequireNoKeyHeld(id);
      platform.Forget(step.device_slot);
      break;
    }
    case Step::Kind::kListen:
      messenger.Listen();
      break;
    case Step::Kind::kCancel:
      messenger.Cancel();
      break;
  }
  messenger.set_expected_device(
      [&platform] { return platform.CurrentDeviceId(); });
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data,
                                      std::size_t size) {
  ScriptReader in(data, size);
  ScriptedPlatform platform;
  CheckingMessenger messenger;
  messenger.set_expected_device(
      [&platform] { return platform.CurrentDeviceId(); });
  {
    GamepadHandler handler(platform, platform);
    handler.Initialize(&messenger, reinterpret_cast<HWND>(0x7700));
    messenger.Listen();
    for (int steps = 0; steps < kMaxSteps && !in.at_end(); ++steps) {
      Run(ostrel::fuzz::ReadStep(in), handler, platform, messenger);
    }
    // Tearing the handler down says nothing to the Dart side.
    messenger.set_expected_device([] { return -1; });
  }
  // Nor can the Dart side reach the handler any more.
  messenger.Listen();
  return 0;
}
