/*
 * Plays the Dart end of event channels. Send looks up the channel's receiver and decodes the bytes
 * into a RecordingResult as a standard-codec envelope. Its value becomes one JSON line for the
 * receiver. Any step that fails records a fault instead, and only the first one is kept.
 * CallMethod goes the other way: it encodes a call, runs the handler stored through
 * SetMessageHandler, and judges only a reply given before that handler returns.
 */
#include "tools/seams/printing_messenger.h"

#include <flutter/encodable_value.h>
#include <flutter/method_call.h>
#include <flutter/standard_method_codec.h>

#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "tools/seams/json_format.h"
#include "tools/seams/recording_result.h"

namespace seams {
namespace {

using flutter::EncodableValue;

// What an envelope that is not a success held.
std::string FailureOf(const RecordingResult& result) {
  // With no outcome, several, or a not-implemented one, this reads as an empty reply.
  const RecordingResult::Outcome* outcome = result.single();
  if (outcome != nullptr && outcome->kind == RecordingResult::Kind::kError) {
    return "error envelope \"" + outcome->code + "\": " + outcome->message;
  }
  return "empty reply";
}

}  // namespace

PrintingMessenger::PrintingMessenger(std::string channel, std::FILE* out)
    : PrintingMessenger(std::move(channel), [out](const std::string& line) {
        std::fwrite(line.data(), 1, line.size(), out);
        std::fputc('\n', out);
      }) {}

PrintingMessenger::PrintingMessenger(
    std::string channel, std::function<void(const std::string&)> on_event)
    : first_channel_(channel) {
  AddChannel(std::move(channel), std::move(on_event));
}

void PrintingMessenger::AddChannel(
    std::string channel, std::function<void(const std::string&)> on_event) {
  // Adding a channel again replaces its receiver.
  channels_[std::move(channel)] = std::move(on_event);
}

void PrintingMessenger::RecordFault(const std::string& what) const {
  // Later faults are dropped, so fault() names the first.
  if (fault_.empty()) fault_ = what;
}

void PrintingMessenger::Send(const std::string& channel, const uint8_t* message,
                             size_t message_size, flutter::BinaryReply) const {
  const auto receiver = channels_.find(channel);
  if (receiver == channels_.end()) {
    RecordFault("a message on the unexpected channel \"" + channel + "\"");
    return;
  }
  // An empty message is what this takes as the end of the stream.
  if (message == nullptr || message_size == 0) {
    RecordFault("the end of the event stream");
    return;
  }
  RecordingResult result;
  if (!flutter::StandardMethodCodec::GetInstance()
           .DecodeAndProcessResponseEnvelope(message, message_size, &result)) {
    RecordFault("an event that the standard method codec cannot decode");
    return;
  }
  // One success outcome is required; anything else goes to FailureOf.
  if (!result.succeeded()) {
    RecordFault("an event that is an " + FailureOf(result));
    return;
  }
  const std::optional<EncodableValue>& value = result.single()->value;
  // A success may carry no value at all, which cannot be printed.
  if (!value.has_value()) {
    RecordFault("an event without a value");
    return;
  }
  std::string line;
  if (!AppendJson(*value, &line)) {
    RecordFault("an event value that has no JSON form");
    return;
  }
  // The receiver gets the line without a newline.
  receiver->second(line);
}

void PrintingMessenger::SetMessageHandler(
    const std::string& channel, flutter::BinaryMessageHandler handler) {
  // An empty handler unsets the channel.
  if (handler) {
    handlers_[channel] = std::move(handler);
  } else {
    handlers_.erase(channel);
  }
}

bool PrintingMessenger::CallMethod(const std::string& method,
                                   std::string* answer) {
  return CallMethod(first_channel_, method, answer);
}

bool PrintingMessenger::CallMethod(const std::string& channel,
                                   const std::string& method,
                                   std::string* answer) {
  return CallMethod(channel, method, nullptr, answer);
}

bool PrintingMessenger::Listen(const std::string& channel, bool extended,
                               std::string* answer) {
  // The plain "listen" carries no arguments at all, not an empty map.
  if (!extended) return CallMethod(channel, "listen", answer);
  const EncodableValue arguments(flutter::EncodableMap{
      {EncodableValue("extended"), EncodableValue(true)}});
  return CallMethod(channel, "listen", &arguments, answer);
}

bool PrintingMessenger::CallMethod(const std::string& channel,
                                   const std::string& method,
                                   const EncodableValue* arguments,
                                   std::string* answer) {
  const auto found = handlers_.find(channel);
  // Without a handler, nothing is encoded or called.
  if (found == handlers_.end()) {
    *answer = "nobody handles the channel \"" + channel + "\"";
    return false;
  }
  const flutter::StandardMethodCodec& codec =
      flutter::StandardMethodCodec::GetInstance();
  // The call owns its own copy of the arguments.
  std::unique_ptr<std::vector<uint8_t>> call =
      codec.EncodeMethodCall(flutter::MethodCall<EncodableValue>(
          method, arguments == nullptr
                      ? nullptr
                      : std::make_unique<EncodableValue>(*arguments)));
  // These flags are set by the reply callback, captured by reference. A reply given after the
  // handler returns is never judged here.
  bool replied = false;
  RecordingResult result;
  bool decoded = false;
  // The stored handler itself, as the SDK's messenger calls it: an event
  // channel keeps whether its stream is open inside that very function, so
  // a copy would be a channel that never heard "listen". It may replace or
  // remove itself while it runs; nothing here touches the entry afterwards.
  found->second(
      call->data(), call->size(), [&](const uint8_t* reply, size_t reply_size) {
        replied = true;
        decoded =
            reply != nullptr && reply_size > 0 &&
            codec.DecodeAndProcessResponseEnvelope(reply, reply_size, &result);
      });
  // On success `answer` is left as it was.
  if (!replied) {
    *answer = "no reply";
  } else if (!decoded) {
    *answer = "an empty or undecodable reply";
  } else if (!result.succeeded()) {
    *answer = "an " + FailureOf(result);
  }
  return replied && decoded && result.succeeded();
}

}  // namespace seams
