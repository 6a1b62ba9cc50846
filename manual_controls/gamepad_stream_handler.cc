// The channel's listen and cancel calls give the handler its event sink and
// take it away again.
#include <utility>

#include "manual_controls/gamepad_handler.h"

std::unique_ptr<flutter::StreamHandlerError<flutter::EncodableValue>>
GamepadHandler::GamepadStreamHandler::OnListenInternal(
    const flutter::EncodableValue* /*arguments*/,
    std::unique_ptr<flutter::EventSink<flutter::EncodableValue>>&& events) {
  // A second listen replaces the stream: events go to the newest sink only.
  std::unique_ptr<flutter::EventSink<flutter::EncodableValue>> previous =
      std::exchange(owner_->event_sink_, std::move(events));
  return nullptr;
}

std::unique_ptr<flutter::StreamHandlerError<flutter::EncodableValue>>
GamepadHandler::GamepadStreamHandler::OnCancelInternal(
    const flutter::EncodableValue* /*arguments*/) {
  // Cleared before the sink is destroyed, so nothing can send through a
  // sink that is going away.
  std::unique_ptr<flutter::EventSink<flutter::EncodableValue>> previous =
      std::move(owner_->event_sink_);
  return nullptr;
}
