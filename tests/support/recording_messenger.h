#ifndef OSTREL_TESTS_SUPPORT_RECORDING_MESSENGER_H_
#define OSTREL_TESTS_SUPPORT_RECORDING_MESSENGER_H_

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "flutter/binary_messenger.h"

namespace ostrel::test {

// A messenger that plays the other side of the channels: it records every
// message the code under test sends and lets a test deliver messages to the
// installed handlers and look at the replies.
class RecordingMessenger : public flutter::BinaryMessenger {
 public:
  struct SentMessage {
    std::string channel;
    std::vector<uint8_t> bytes;
    // An empty message sent as (nullptr, 0), which is how a stream ends.
    bool null_message = false;
    bool wants_reply = false;
  };

  struct Delivery {
    // False when no handler was installed for the channel.
    bool handled = false;
    // A handler must reply exactly once.
    int reply_count = 0;
    std::vector<uint8_t> reply;
    // The last reply came as (nullptr, 0).
    bool reply_was_null = false;
  };

  void Send(const std::string& channel, const uint8_t* message,
            size_t message_size,
            flutter::BinaryReply reply = nullptr) const override {
    SentMessage sent;
    sent.channel = channel;
    if (message != nullptr) {
      sent.bytes.assign(message, message + message_size);
    }
    sent.null_message = message == nullptr;
    sent.wants_reply = static_cast<bool>(reply);
    sent_.push_back(std::move(sent));
  }

  void SetMessageHandler(const std::string& channel,
                         flutter::BinaryMessageHandler handler) override {
    ++handler_changes_;
    if (handler) {
      handlers_[channel] = std::move(handler);
    } else {
      handlers_.erase(channel);
    }
  }

  bool HasHandler(const std::string& channel) const {
    return handlers_.count(channel) != 0;
  }

  // Every SetMessageHandler call so far, installs and removals alike.
  int handler_changes() const { return handler_changes_; }

  // Delivers a message as the other side would and collects the replies the
  // handler makes before it returns.
  Delivery Deliver(const std::string& channel,
                   const std::vector<uint8_t>& message) {
    return Deliver(channel, message.empty() ? nullptr : message.data(),
                   message.size());
  }

  Delivery Deliver(const std::string& channel, const uint8_t* message,
                   size_t message_size) {
    auto delivery = std::make_shared<Delivery>();
    auto found = handlers_.find(channel);
    if (found == handlers_.end()) {
      return *delivery;
    }
    delivery->handled = true;
    // Called where it is stored, not on a copy, so that a handler that
    // replaces or removes itself meets its own destruction, as it would with
    // a messenger that keeps one copy only. Nothing here touches the entry
    // after the call.
    found->second(message, message_size,
                  [delivery](const uint8_t* reply, size_t reply_size) {
                    ++delivery->reply_count;
                    delivery->reply_was_null = reply == nullptr;
                    delivery->reply.assign(reply,
                                           reply + (reply ? reply_size : 0));
                  });
    return *delivery;
  }

  const std::vector<SentMessage>& sent() const { return sent_; }
  void ClearSent() { sent_.clear(); }

 private:
  // Send is const in the interface, yet recording is its whole purpose.
  mutable std::vector<SentMessage> sent_;
  std::map<std::string, flutter::BinaryMessageHandler> handlers_;
  int handler_changes_ = 0;
};

}  // namespace ostrel::test

#endif  // OSTREL_TESTS_SUPPORT_RECORDING_MESSENGER_H_
