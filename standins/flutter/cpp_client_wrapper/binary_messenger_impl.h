// flutter::BinaryMessenger over the embedding's C messenger.
#ifndef STANDINS_FLUTTER_CPP_CLIENT_WRAPPER_BINARY_MESSENGER_IMPL_H_
#define STANDINS_FLUTTER_CPP_CLIENT_WRAPPER_BINARY_MESSENGER_IMPL_H_

#include <flutter/binary_messenger.h>
#include <flutter_messenger.h>

#include <map>
#include <memory>
#include <string>

namespace flutter {

class BinaryMessengerImpl : public BinaryMessenger {
 public:
  explicit BinaryMessengerImpl(FlutterDesktopMessengerRef core_messenger)
      : messenger_(core_messenger) {}
  ~BinaryMessengerImpl() override = default;

  BinaryMessengerImpl(BinaryMessengerImpl const&) = delete;
  BinaryMessengerImpl& operator=(BinaryMessengerImpl const&) = delete;

  // BinaryMessenger:
  void Send(const std::string& channel, const uint8_t* message,
            size_t message_size, BinaryReply reply = nullptr) const override;
  void SetMessageHandler(const std::string& channel,
                         BinaryMessageHandler handler) override;

 private:
  FlutterDesktopMessengerRef messenger_;
  // The C messenger keeps a pointer to each entry; a map does not move them.
  // Shared, so that a handler that replaces itself outlives its own call.
  std::map<std::string, std::shared_ptr<BinaryMessageHandler>> handlers_;
};

}  // namespace flutter

#endif  // STANDINS_FLUTTER_CPP_CLIENT_WRAPPER_BINARY_MESSENGER_IMPL_H_
