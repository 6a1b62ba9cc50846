/*
 * Routes messages both ways. SetCallback installs the host's channel handlers, and Deliver hands
 * them Dart-side messages, keeping a sink under a numbered response handle until Respond consumes
 * it. Send forwards the host's messages to the observer and keeps any reply under a token until
 * Answer runs it. Detach ends both directions by clearing the observer and every table.
 */
#include "engine/messenger.h"

#include <utility>

void FlutterDesktopMessenger::Detach() {
  observer_ = nullptr;
  handlers_.clear();
  pending_responses_.clear();
  pending_replies_.clear();
}

void FlutterDesktopMessenger::SetCallback(
    const char* channel, FlutterDesktopMessageCallback callback,
    void* user_data) {
  // After Detach the observer is null, so handler changes are ignored rather than reported.
  if (channel == nullptr || observer_ == nullptr) {
    return;
  }
  if (callback == nullptr) {
    handlers_.erase(channel);
    observer_->OnHandlerChanged(channel, false);
    return;
  }
  handlers_[channel] = Handler{callback, user_data};
  observer_->OnHandlerChanged(channel, true);
}

bool FlutterDesktopMessenger::Deliver(const std::string& channel,
                                      const uint8_t* data, size_t size,
                                      ResponseSink on_response) {
  const auto found = handlers_.find(channel);
  if (found == handlers_.end()) {
    return false;
  }
  // Copied: the handler may replace or remove itself while it runs.
  const Handler handler = found->second;
  // Ids start at 1, so no handle is ever null; the first delivery gets handle 1, the next gets 2.
  const uintptr_t id = next_response_id_++;
  pending_responses_.emplace(id, std::move(on_response));
  FlutterDesktopMessage message{};
  message.struct_size = sizeof(message);
  message.channel = channel.c_str();
  message.message = size == 0 ? nullptr : data;
  message.message_size = size;
  message.response_handle =
      reinterpret_cast<const FlutterDesktopMessageResponseHandle*>(id);
  handler.callback(this, &message, handler.user_data);
  return true;
}

bool FlutterDesktopMessenger::Respond(
    const FlutterDesktopMessageResponseHandle* handle, const uint8_t* data,
    size_t size) {
  const auto found =
      pending_responses_.find(reinterpret_cast<uintptr_t>(handle));
  if (found == pending_responses_.end()) {
    // After Detach an answer has nobody to go to; it is dropped quietly.
    if (observer_ != nullptr) observer_->OnResponseRefused();
    return false;
  }
  // The sink is moved out and erased before it runs, so a second Respond with the same handle,
  // even from inside the sink, finds nothing and is refused.
  ResponseSink sink = std::move(found->second);
  pending_responses_.erase(found);
  sink(size == 0 ? nullptr : data, size);
  return true;
}

bool FlutterDesktopMessenger::Send(const char* channel, const uint8_t* data,
                                   size_t size, FlutterDesktopBinaryReply reply,
                                   void* user_data) {
  if (observer_ == nullptr || channel == nullptr ||
      (data == nullptr && size != 0)) {
    return false;
  }
  // Tokens start at 1, leaving 0 to mean that no reply is wanted.
  uint64_t token = 0;
  if (reply != nullptr) {
    token = next_reply_token_++;
    pending_replies_.emplace(token, PendingReply{reply, user_data});
  }
  observer_->OnHostMessage(channel, data, size, token);
  return true;
}

bool FlutterDesktopMessenger::Answer(uint64_t reply_token, const uint8_t* data,
                                     size_t size) {
  const auto found = pending_replies_.find(reply_token);
  if (found == pending_replies_.end()) {
    return false;
  }
  // The entry is erased before the reply runs, so the token is spent even if the reply answers or
  // sends again.
  const PendingReply pending = found->second;
  pending_replies_.erase(found);
  pending.reply(size == 0 ? nullptr : data, size, pending.user_data);
  return true;
}
