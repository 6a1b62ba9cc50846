// The stream handler of the event channels: "listen" puts the new event sink
// into its owner's slot (a second listen replaces the first, so events go to
// the newest sink only) and "cancel" empties the slot.
#ifndef MANUAL_CONTROLS_SINK_STREAM_HANDLER_H_
#define MANUAL_CONTROLS_SINK_STREAM_HANDLER_H_

#include <flutter/encodable_value.h>
#include <flutter/event_sink.h>
#include <flutter/event_stream_handler.h>

#include <functional>
#include <memory>

class SinkStreamHandler
    : public flutter::StreamHandler<flutter::EncodableValue> {
 public:
  using Sink = std::unique_ptr<flutter::EventSink<flutter::EncodableValue>>;
  // Given the listen call's arguments, null when it has none.
  using OnListen = std::function<void(const flutter::EncodableValue*)>;

  // `slot` must outlive the handler. `on_listen`, when given, runs once the
  // new sink is in the slot, before the listen call is answered.
  explicit SinkStreamHandler(Sink* slot, OnListen on_listen = {})
      : slot_(slot), on_listen_(std::move(on_listen)) {}

 protected:
  std::unique_ptr<flutter::StreamHandlerError<flutter::EncodableValue>>
  OnListenInternal(const flutter::EncodableValue* arguments,
                   Sink&& events) override;
  std::unique_ptr<flutter::StreamHandlerError<flutter::EncodableValue>>
  OnCancelInternal(const flutter::EncodableValue* arguments) override;

 private:
  Sink* const slot_;
  const OnListen on_listen_;
};

#endif  // MANUAL_CONTROLS_SINK_STREAM_HANDLER_H_
