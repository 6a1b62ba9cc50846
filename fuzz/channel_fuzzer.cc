// The channel path under fuzzing: arbitrary bytes arrive from the Dart side
// on the manual-controls channel, between packets of a pad whose button
// goes down and up with every packet, and removals of that pad.
//
// Every message must get exactly one reply, and the reply must be the one
// the event channel protocol gives for what the message decodes to. Every
// packet of a known pad must reach the Dart side exactly once while a
// stream is open, and not at all otherwise.
#include <flutter/encodable_value.h>
#include <flutter/method_call.h>
#include <flutter/standard_method_codec.h>
#include <flutter_standin_codec.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "fuzz/checking_messenger.h"
#include "fuzz/fault.h"
#include "fuzz/packet_script.h"
#include "fuzz/scripted_platform.h"
#include "manual_controls/gamepad_handler.h"

namespace {

using ostrel::fuzz::CheckingMessenger;
using ostrel::fuzz::PacketScript;
using ostrel::fuzz::Require;
using ostrel::fuzz::ScriptReader;

constexpr int kMaxSteps = 200;

// Damaged messages are the norm here; their diagnostics would flood the log.
[[maybe_unused]] const bool kDiagnosticsSilenced =
    (flutter_standin::SetCodecDiagnosticsEnabled(false), true);

// A pad with one button and no axes; its report holds the button or not.
PacketScript ButtonPacket(bool pressed) {
  PacketScript packet;
  packet.report_length = 2;
  packet.report_count = 1;
  packet.report_bytes = {0x00, static_cast<std::uint8_t>(pressed ? 1 : 0)};
  packet.discovery.button_caps = 1;
  packet.discovery.max_usage_list_length = 1;
  ostrel::fuzz::ReportAnswers answers;
  answers.buttons_count = pressed ? 1 : 0;
  if (pressed) answers.buttons = {1};
  packet.answers = {answers};
  return packet;
}

class Harness {
 public:
  Harness() : handler_(platform_, platform_) {
    messenger_.set_expected_device(
        [this] { return platform_.CurrentDeviceId(); });
    handler_.Initialize(&messenger_, reinterpret_cast<HWND>(0x7700));
  }

  void Deliver(const std::uint8_t* message, std::size_t size) {
    // What the channel should make of the message, from the codec alone.
    const auto& codec = flutter::StandardMethodCodec::GetInstance();
    const auto call = codec.DecodeMethodCall(message, size);
    const bool was_listening = messenger_.listening();
    const bool listen = call && call->method_name() == "listen";
    const bool cancel = call && call->method_name() == "cancel";
    if (listen) messenger_.set_listening(true);

    const CheckingMessenger::Delivery delivery =
        messenger_.Deliver(message, size);
    Require(delivery.handled, "the channel has no handler");
    Require(delivery.reply_count == 1, "a message got other than one reply");

    if (!listen && !cancel) {
      Require(delivery.reply.empty(),
              "an unknown or undecodable message got a non-empty reply");
      return;
    }
    const std::vector<std::uint8_t> expected =
        cancel && !was_listening
            ? *codec.EncodeErrorEnvelope("error", "No active stream to cancel")
            : *codec.EncodeSuccessEnvelope();
    Require(delivery.reply == expected, "listen or cancel got a wrong reply");
    if (cancel) messenger_.set_listening(false);
  }

  void Packet() {
    pressed_ = !pressed_;
    const PacketScript packet = ButtonPacket(pressed_);
    const std::size_t before = messenger_.events();
    platform_.EndPacket(handler_.HandleRawInput(platform_.BeginPacket(packet)));
    const std::size_t expected = initialized_ && messenger_.listening() ? 1 : 0;
    Require(messenger_.events() - before == expected,
            "a button change did not reach the open stream exactly once");
    initialized_ = true;
  }

  void Removal() {
    const std::int32_t id = platform_.KnownDeviceId(0);
    messenger_.set_expected_device([id] { return id; });
    handler_.OnDeviceRemoved(
        reinterpret_cast<HANDLE>(ostrel::fuzz::DeviceHandleValue(0)));
    messenger_.set_expected_device(
        [this] { return platform_.CurrentDeviceId(); });
    if (id >= 0 && messenger_.listening()) messenger_.RequireNoKeyHeld(id);
    platform_.Forget(0);
    initialized_ = false;
    pressed_ = false;
  }

 private:
  ostrel::fuzz::ScriptedPlatform platform_;
  CheckingMessenger messenger_;
  GamepadHandler handler_;
  bool pressed_ = false;
  bool initialized_ = false;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data,
                                      std::size_t size) {
  ScriptReader in(data, size);
  Harness harness;
  for (int steps = 0; steps < kMaxSteps && !in.at_end(); ++steps) {
    switch (in.U8() % 3) {
      case 0: {
        // Each message in a buffer of its exact size, so that the sanitizer
        // sees any read past its end.
        const std::vector<std::uint8_t> bytes = in.Bytes(in.U16());
        std::unique_ptr<std::uint8_t[]> message;
        if (!bytes.empty()) {
          message = std::make_unique<std::uint8_t[]>(bytes.size());
          std::copy(bytes.begin(), bytes.end(), message.get());
        }
        harness.Deliver(message.get(), bytes.size());
        break;
      }
      case 1:
        harness.Packet();
        break;
      case 2:
        harness.Removal();
        break;
    }
  }
  return 0;
}
