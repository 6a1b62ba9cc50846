// A BinaryMessenger that plays the Dart side of event channels: it sends
// the "listen" and "cancel" method calls, and prints every event that a
// channel's owner sends as one line of JSON.
#ifndef TOOLS_SEAMS_PRINTING_MESSENGER_H_
#define TOOLS_SEAMS_PRINTING_MESSENGER_H_

#include <flutter/binary_messenger.h>
#include <flutter/encodable_value.h>

#include <cstdio>
#include <functional>
#include <map>
#include <string>

namespace seams {

class PrintingMessenger : public flutter::BinaryMessenger {
 public:
  // Prints the events of `channel` to `out`.
  PrintingMessenger(std::string channel, std::FILE* out);
  // Hands each event of `channel`, as one line of JSON without its "\n",
  // to `on_event`.
  PrintingMessenger(std::string channel,
                    std::function<void(const std::string&)> on_event);

  // Hands the events of a further channel to `on_event` the same way.
  void AddChannel(std::string channel,
                  std::function<void(const std::string&)> on_event);

  // Decodes `message` as a success envelope of the standard method codec
  // and prints its value. Anything else (an unknown channel, an error
  // envelope, the end of the stream, a value JSON cannot show) is a fault of
  // the sender: it is recorded in fault() and nothing is printed.
  void Send(const std::string& channel, const uint8_t* message,
            size_t message_size,
            flutter::BinaryReply reply = nullptr) const override;

  void SetMessageHandler(const std::string& channel,
                         flutter::BinaryMessageHandler handler) override;

  // Delivers the method call `method` without arguments to the handler of
  // the channel (the first one unless named). True when it answered with a
  // success envelope; otherwise `answer` tells what came back instead.
  bool CallMethod(const std::string& method, std::string* answer);
  bool CallMethod(const std::string& channel, const std::string& method,
                  std::string* answer);
  // The same with `arguments` (none when null).
  bool CallMethod(const std::string& channel, const std::string& method,
                  const flutter::EncodableValue* arguments,
                  std::string* answer);

  // "listen" on `channel`, asking for the extended stream with
  // {"extended": true} when `extended`, for today's stream without
  // arguments otherwise.
  bool Listen(const std::string& channel, bool extended, std::string* answer);

  // Empty until a sent message could not be printed; then what went wrong
  // first.
  const std::string& fault() const { return fault_; }

 private:
  void RecordFault(const std::string& what) const;

  const std::string first_channel_;
  std::map<std::string, std::function<void(const std::string&)>> channels_;
  std::map<std::string, flutter::BinaryMessageHandler> handlers_;
  // Send is const in the interface, yet a fault must be kept.
  mutable std::string fault_;
};

}  // namespace seams

#endif  // TOOLS_SEAMS_PRINTING_MESSENGER_H_
