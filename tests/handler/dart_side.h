// The Dart end of the manual-controls channel, speaking standard-codec bytes
// over a recording messenger.
#ifndef TESTS_HANDLER_DART_SIDE_H_
#define TESTS_HANDLER_DART_SIDE_H_

#include <flutter/encodable_value.h>

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "tests/support/recording_messenger.h"

namespace ostrel::test {

inline constexpr char kChannel[] = "com.kestrovan.ostrel/manual_controls";

// One decoded event map. `id` is the axis id or the key code; `button` the
// extended stream's button number, when the event has one.
struct Event {
  std::string method;
  int32_t device_id = 0;
  int32_t id = 0;
  double value = 0.0;
  std::string action;
  std::optional<int32_t> button;
};

Event Axis(int32_t device_id, int32_t axis_id, double value);
Event Down(int32_t device_id, int32_t key_code);
Event Up(int32_t device_id, int32_t key_code);
// Button events of the extended stream.
Event Down(int32_t device_id, int32_t key_code, int32_t button);
Event Up(int32_t device_id, int32_t key_code, int32_t button);

// Axis values compare within 1e-9: expectations are computed from the
// normalisation rule, possibly in another order of operations.
bool operator==(const Event& a, const Event& b);
void PrintTo(const Event& event, std::ostream* out);

// Decodes the envelope of one event; anything but a success envelope holding
// a four-entry event map (five for a button event with "button") with the
// exact key and value types fails the test.
Event DecodeEvent(const std::vector<uint8_t>& envelope);

struct Reply {
  bool handled = false;
  int reply_count = 0;
  bool success = false;  // a success envelope with a null result
  std::string error_code;
  std::string error_message;
};

class DartSide {
 public:
  explicit DartSide(RecordingMessenger& messenger) : messenger_(messenger) {}

  Reply Listen();
  Reply Listen(const flutter::EncodableValue& arguments);
  // "listen" with {"extended": true}.
  Reply ListenExtended();
  Reply Cancel();
  // The events sent on the channel since the last call, in order.
  std::vector<Event> TakeEvents();

 private:
  Reply Call(const std::string& method,
             const flutter::EncodableValue& arguments);

  RecordingMessenger& messenger_;
};

}  // namespace ostrel::test

#endif  // TESTS_HANDLER_DART_SIDE_H_
