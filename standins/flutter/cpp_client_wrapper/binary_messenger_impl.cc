#include "binary_messenger_impl.h"

#include <memory>
#include <utility>

namespace flutter {
namespace {

void ForwardToHandler(FlutterDesktopMessengerRef messenger,
                      const FlutterDesktopMessage* message, void* user_data) {
  // A copy: the handler may replace or remove itself while it runs.
  const BinaryMessageHandler handler =
      *static_cast<const BinaryMessageHandler*>(user_data);
  const FlutterDesktopMessageResponseHandle* response_handle =
      message->response_handle;
  // The handler may keep the reply beyond the engine's life: a reference
  // keeps the messenger, and the lock keeps the engine while it answers.
  std::shared_ptr<FlutterDesktopMessenger> held(
      FlutterDesktopMessengerAddRef(messenger), FlutterDesktopMessengerRelease);
  BinaryReply reply = [held, response_handle](const uint8_t* data,
                                              size_t size) {
    FlutterDesktopMessengerRef locked = FlutterDesktopMessengerLock(held.get());
    // Once the engine is gone the answer is dropped.
    if (FlutterDesktopMessengerIsAvailable(locked)) {
      FlutterDesktopMessengerSendResponse(locked, response_handle, data, size);
    }
    FlutterDesktopMessengerUnlock(locked);
  };
  handler(message->message, message->message_size, std::move(reply));
}

void ForwardReply(const uint8_t* data, size_t size, void* user_data) {
  std::unique_ptr<BinaryReply> reply(static_cast<BinaryReply*>(user_data));
  (*reply)(data, size);
}

}  // namespace

void BinaryMessengerImpl::Send(const std::string& channel,
                               const uint8_t* message, size_t message_size,
                               BinaryReply reply) const {
  if (messenger_ == nullptr) return;
  if (!reply) {
    FlutterDesktopMessengerSend(messenger_, channel.c_str(), message,
                                message_size);
    return;
  }
  auto held = std::make_unique<BinaryReply>(std::move(reply));
  if (FlutterDesktopMessengerSendWithReply(messenger_, channel.c_str(), message,
                                           message_size, ForwardReply,
                                           held.get())) {
    held.release();  // ForwardReply frees it.
  }
}

void BinaryMessengerImpl::SetMessageHandler(const std::string& channel,
                                            BinaryMessageHandler handler) {
  if (!handler) {
    if (messenger_ != nullptr) {
      FlutterDesktopMessengerSetCallback(messenger_, channel.c_str(), nullptr,
                                         nullptr);
    }
    handlers_.erase(channel);
    return;
  }
  BinaryMessageHandler& stored = handlers_[channel];
  stored = std::move(handler);
  if (messenger_ != nullptr) {
    FlutterDesktopMessengerSetCallback(messenger_, channel.c_str(),
                                       ForwardToHandler, &stored);
  }
}

}  // namespace flutter
