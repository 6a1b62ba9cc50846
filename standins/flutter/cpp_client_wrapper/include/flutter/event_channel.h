#ifndef FLUTTER_EVENT_CHANNEL_H_
#define FLUTTER_EVENT_CHANNEL_H_

#include <cstddef>
#include <cstdint>
#include <iostream>
#include <memory>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "binary_messenger.h"
#include "encodable_value.h"
#include "event_sink.h"
#include "event_stream_handler.h"
#include "method_codec.h"

namespace flutter {

namespace internal {
// One line's worth of text for a value: null, true, 5, "text", [1, 2],
// {"key": 2.5}.
std::string DescribeForLog(const EncodableValue& value);
}  // namespace internal

// A stream of events towards the other side, opened by its "listen" call and
// closed by its "cancel" call. The channel object is only a way to install
// the stream handler: the message handler it gives the messenger owns the
// stream handler and everything it needs, so that it keeps working after the
// channel object is gone. SetStreamHandler(nullptr) removes it.
template <typename T = EncodableValue>
class EventChannel {
 public:
  // messenger and codec are not owned and must outlive the installed handler
  // and every sink it hands out.
  EventChannel(BinaryMessenger* messenger, const std::string& name,
               const MethodCodec<T>* codec)
      : messenger_(messenger), name_(name), codec_(codec) {}
  ~EventChannel() = default;

  EventChannel(EventChannel const&) = delete;
  EventChannel& operator=(EventChannel const&) = delete;

  void SetStreamHandler(std::unique_ptr<StreamHandler<T>> handler) {
    if (!handler) {
      messenger_->SetMessageHandler(name_, nullptr);
      return;
    }
    // The messenger may copy the std::function, so the state that must stay
    // single (the handler and the listening flag) sits behind a shared
    // pointer.
    auto stream = std::make_shared<Stream>();
    stream->handler = std::move(handler);
    BinaryMessenger* messenger = messenger_;
    std::string name = name_;
    const MethodCodec<T>* codec = codec_;
    messenger_->SetMessageHandler(
        name_, [stream, messenger, name, codec](const uint8_t* message,
                                                size_t message_size,
                                                const BinaryReply& reply) {
          // Copies: the stream handler may replace or remove this very
          // message handler while it runs, destroying the captures.
          std::shared_ptr<Stream> stream_alive = stream;
          Route route{messenger, name, codec};
          route.HandleMessage(stream_alive.get(), message, message_size, reply);
        });
  }

 private:
  struct Stream {
    std::unique_ptr<StreamHandler<T>> handler;
    bool listening = false;
  };

  // What a sink needs to reach the other side; nothing of the channel object.
  struct Route {
    BinaryMessenger* messenger;
    std::string name;
    const MethodCodec<T>* codec;

    void HandleMessage(Stream* stream, const uint8_t* message,
                       size_t message_size, const BinaryReply& reply) const {
      std::unique_ptr<MethodCall<T>> call =
          codec->DecodeMethodCall(message, message_size);
      if (!call) {
        std::cerr << "Unable to construct method call from message on channel: "
                  << name << std::endl;
        Reply(reply, nullptr);
        return;
      }
      const std::string& method = call->method_name();
      if (method == "listen") {
        if (stream->listening) {
          // The earlier stream ends without arguments; an error it reports
          // has nobody to go to but the log.
          std::unique_ptr<StreamHandlerError<T>> error =
              stream->handler->OnCancel(nullptr);
          if (error) {
            std::cerr << "Failed to cancel existing stream: "
                      << error->error_code << ", " << error->error_message
                      << ", " << DescribeDetails(error->error_details.get())
                      << std::endl;
          }
        }
        stream->listening = true;
        std::unique_ptr<EventSink<T>> sink = std::make_unique<Sink>(*this);
        Reply(reply, EnvelopeFor(stream->handler->OnListen(call->arguments(),
                                                           std::move(sink))));
      } else if (method == "cancel") {
        if (!stream->listening) {
          Reply(reply, codec->EncodeErrorEnvelope(
                           "error", "No active stream to cancel"));
          return;
        }
        std::unique_ptr<StreamHandlerError<T>> error =
            stream->handler->OnCancel(call->arguments());
        stream->listening = false;
        Reply(reply, EnvelopeFor(std::move(error)));
      } else {
        Reply(reply, nullptr);
      }
    }

    static std::string DescribeDetails(const T* details) {
      if (details == nullptr) return "no details";
      if constexpr (std::is_same_v<T, EncodableValue>) {
        return internal::DescribeForLog(*details);
      } else {
        return "details of an application type";
      }
    }

    std::unique_ptr<std::vector<uint8_t>> EnvelopeFor(
        std::unique_ptr<StreamHandlerError<T>> error) const {
      if (!error) {
        return codec->EncodeSuccessEnvelope();
      }
      return codec->EncodeErrorEnvelope(error->error_code, error->error_message,
                                        error->error_details.get());
    }

    // A null envelope (also one that could not be encoded) is the empty
    // reply.
    static void Reply(const BinaryReply& reply,
                      const std::unique_ptr<std::vector<uint8_t>>& envelope) {
      if (!reply) {
        return;
      }
      if (envelope) {
        reply(envelope->data(), envelope->size());
      } else {
        reply(nullptr, 0);
      }
    }
  };

  class Sink : public EventSink<T> {
   public:
    explicit Sink(const Route& route) : route_(route) {}

   protected:
    void SuccessInternal(const T* event) override {
      Send(route_.codec->EncodeSuccessEnvelope(event));
    }

    void ErrorInternal(const std::string& error_code,
                       const std::string& error_message,
                       const T* error_details) override {
      Send(route_.codec->EncodeErrorEnvelope(error_code, error_message,
                                             error_details));
    }

    void EndOfStreamInternal() override {
      route_.messenger->Send(route_.name, nullptr, 0);
    }

   private:
    // An event that cannot be encoded is dropped: sending nothing is better
    // than sending a different value.
    void Send(const std::unique_ptr<std::vector<uint8_t>>& envelope) const {
      if (envelope) {
        route_.messenger->Send(route_.name, envelope->data(), envelope->size());
      }
    }

    Route route_;
  };

  BinaryMessenger* messenger_;
  std::string name_;
  const MethodCodec<T>* codec_;
};

}  // namespace flutter

#endif  // FLUTTER_EVENT_CHANNEL_H_
