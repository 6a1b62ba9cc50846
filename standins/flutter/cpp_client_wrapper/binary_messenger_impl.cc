#include "binary_messenger_impl.h"

#include <iostream>
#include <memory>
#include <utility>

namespace flutter {
namespace {

// What the replies to one message share, however often the reply is copied.
struct PendingResponse {
  // A reference keeps the messenger while the handler holds on to the reply,
  // also beyond the engine's life.
  std::shared_ptr<FlutterDesktopMessenger> messenger;
  const FlutterDesktopMessageResponseHandle* handle;
  bool answered = false;
};

void Respond(PendingResponse& pending, const uint8_t* data, size_t size) {
  if (pending.answered) {
    std::cerr << "Error: Response can be set only once. Ignoring duplicate "
                 "response."
              << std::endl;
    return;
  }
  pending.answered = true;
  // The lock keeps the engine while it takes the answer; once the engine is
  // gone, the answer is dropped.
  FlutterDesktopMessengerRef locked =
      FlutterDesktopMessengerLock(pending.messenger.get());
  if (FlutterDesktopMessengerIsAvailable(locked)) {
    FlutterDesktopMessengerSendResponse(locked, pending.handle, data, size);
  }
  FlutterDesktopMessengerUnlock(locked);
}

void ForwardToHandler(FlutterDesktopMessengerRef messenger,
                      const FlutterDesktopMessage* message, void* user_data) {
  // The stored handler itself is called, so that state it keeps lasts from
  // one message to the next. Held for the call: the handler may replace or
  // remove itself while it runs.
  const std::shared_ptr<BinaryMessageHandler> handler =
      *static_cast<std::shared_ptr<BinaryMessageHandler>*>(user_data);
  auto pending = std::make_shared<PendingResponse>();
  pending->messenger.reset(FlutterDesktopMessengerAddRef(messenger),
                           FlutterDesktopMessengerRelease);
  pending->handle = message->response_handle;
  (*handler)(message->message, message->message_size,
             [pending](const uint8_t* data, size_t size) {
               Respond(*pending, data, size);
             });
}

void ForwardReply(const uint8_t* data, size_t size, void* user_data) {
  std::unique_ptr<BinaryReply> reply(static_cast<BinaryReply*>(user_data));
  (*reply)(data, size);
}

}  // namespace

void BinaryMessengerImpl::Send(const std::string& channel,
                               const uint8_t* message, size_t message_size,
                               BinaryReply reply) const {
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
    FlutterDesktopMessengerSetCallback(messenger_, channel.c_str(), nullptr,
                                       nullptr);
    handlers_.erase(channel);
    return;
  }
  std::shared_ptr<BinaryMessageHandler>& stored = handlers_[channel];
  stored = std::make_shared<BinaryMessageHandler>(std::move(handler));
  FlutterDesktopMessengerSetCallback(messenger_, channel.c_str(),
                                     ForwardToHandler, &stored);
}

}  // namespace flutter
