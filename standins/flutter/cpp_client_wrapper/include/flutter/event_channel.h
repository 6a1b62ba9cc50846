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
//
// Whether the stream is open is a value of the installed message handler
// itself, as in the SDK's wrapper: a messenger must call the function it
// stored, since a copy of it starts as a channel that has never heard
// "listen" (and answers "cancel" with "No active stream to cancel").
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
    // Shared, because a std::function must be copyable; the flag is not.
    std::shared_ptr<StreamHandler<T>> stream_handler(std::move(handler));
    messenger_->SetMessageHandler(
        name_, [stream_handler, route = Route{messenger_, name_, codec_},
                listening = false](const uint8_t* message, size_t message_size,
                                   const BinaryReply& reply) mutable {
          // Copies: the stream handler may replace or remove this very
          // message handler while it runs, destroying the captures. Only
          // `listening` is reached through the capture, and only before the
          // first call into the stream handler.
          const std::shared_ptr<StreamHandler<T>> alive = stream_handler;
          const Route route_alive = route;
          route_alive.HandleMessage(*alive, listening, message, message_size,
                                    reply);
        });
  }

 private:
  // What a sink needs to reach the other side; nothing of the channel object.
  struct Route {
    BinaryMessenger* messenger;
    std::string name;
    const MethodCodec<T>* codec;

    // `listening` belongs to the message handler that is running, which the
    // stream handler may destroy: it is read and written before any call
    // into the stream handler, never after.
    void HandleMessage(StreamHandler<T>& handler, bool& listening,
                       const uint8_t* message, size_t message_size,
                       const BinaryReply& reply) const {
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
        const bool was_listening = listening;
        listening = true;
        if (was_listening) {
          // The earlier stream ends without arguments; an error it reports
          // has nobody to go to but the log.
          std::unique_ptr<StreamHandlerError<T>> error =
              handler.OnCancel(nullptr);
          if (error) {
            std::cerr << "Failed to cancel existing stream: "
                      << error->error_code << ", " << error->error_message
                      << ", " << DescribeDetails(error->error_details.get())
                      << std::endl;
          }
        }
        std::unique_ptr<EventSink<T>> sink = std::make_unique<Sink>(*this);
        Reply(reply, EnvelopeFor(
                         handler.OnListen(call->arguments(), std::move(sink))));
      } else if (method == "cancel") {
        if (!listening) {
          Reply(reply, codec->EncodeErrorEnvelope(
                           "error", "No active stream to cancel"));
          return;
        }
        listening = false;
        Reply(reply, EnvelopeFor(handler.OnCancel(call->arguments())));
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
