#include "manual_controls/sink_stream_handler.h"

#include <utility>

// In both calls the slot changes before the old sink is destroyed, so nothing
// can send through a sink that is going away.

std::unique_ptr<flutter::StreamHandlerError<flutter::EncodableValue>>
SinkStreamHandler::OnListenInternal(const flutter::EncodableValue* arguments,
                                    Sink&& events) {
  Sink previous = std::exchange(*slot_, std::move(events));
  if (on_listen_) on_listen_(arguments);
  return nullptr;
}

std::unique_ptr<flutter::StreamHandlerError<flutter::EncodableValue>>
SinkStreamHandler::OnCancelInternal(
    const flutter::EncodableValue* /*arguments*/) {
  Sink previous = std::move(*slot_);
  return nullptr;
}
