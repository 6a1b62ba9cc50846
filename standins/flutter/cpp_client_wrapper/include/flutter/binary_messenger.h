#ifndef FLUTTER_BINARY_MESSENGER_H_
#define FLUTTER_BINARY_MESSENGER_H_

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

namespace flutter {

// Receives the answer to a sent message; (nullptr, 0) is an empty answer.
typedef std::function<void(const uint8_t* reply, size_t reply_size)>
    BinaryReply;

// Handles one incoming message. It must call the reply exactly once.
typedef std::function<void(const uint8_t* message, size_t message_size,
                           BinaryReply reply)>
    BinaryMessageHandler;

// Sends and receives raw messages on named channels.
class BinaryMessenger {
 public:
  virtual ~BinaryMessenger() = default;

  // Sends a message on a channel; reply, when given, receives the answer.
  // A null message of size 0 is an empty message.
  virtual void Send(const std::string& channel, const uint8_t* message,
                    size_t message_size, BinaryReply reply = nullptr) const = 0;

  // Installs the handler for a channel, replacing any earlier one; a null
  // handler removes it.
  virtual void SetMessageHandler(const std::string& channel,
                                 BinaryMessageHandler handler) = 0;
};

}  // namespace flutter

#endif  // FLUTTER_BINARY_MESSENGER_H_
