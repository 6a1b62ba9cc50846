// The Dart side of the manual-controls channel, as the fuzz targets play it:
// it delivers method calls to the channel's handler, and it checks every
// message that comes back (replies and events) against the channel's rules.
#ifndef FUZZ_CHECKING_MESSENGER_H_
#define FUZZ_CHECKING_MESSENGER_H_

#include <flutter/binary_messenger.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace ostrel::fuzz {

inline constexpr char kChannel[] = "com.kestrovan.ostrel/manual_controls";
// Opened beside it; the fuzzers never listen there, so it stays silent.
inline constexpr char kDevicesChannel[] =
    "com.kestrovan.ostrel/manual_controls_devices";

class CheckingMessenger : public flutter::BinaryMessenger {
 public:
  struct Delivery {
    bool handled = false;
    int reply_count = 0;
    bool reply_was_null = false;
    std::vector<std::uint8_t> reply;
  };

  // Checks one event map and keeps the D-pad and button keys that the Dart
  // side has seen go down. Faults on anything malformed, on an event while
  // no stream is open, and on a key that goes down twice without going up.
  void Send(const std::string& channel, const std::uint8_t* message,
            std::size_t message_size,
            flutter::BinaryReply reply = nullptr) const override;
  void SetMessageHandler(const std::string& channel,
                         flutter::BinaryMessageHandler handler) override;

  // Hands a message to the channel's handler as the Dart side would.
  Delivery Deliver(const std::uint8_t* message, std::size_t size);

  // The method calls of the event channel protocol, with their replies
  // checked: listen always succeeds; cancel succeeds on an open stream and
  // is refused otherwise.
  void Listen();
  void Cancel();

  // The stream is open as far as the Dart side knows. Opening or closing
  // it forgets the keys seen down.
  bool listening() const { return listening_; }
  void set_listening(bool listening);

  // Tells which device's events may arrive at the moment; -1 for none.
  void set_expected_device(std::function<std::int32_t()> expected_device) {
    expected_device_ = std::move(expected_device);
  }

  // Faults if the Dart side's open stream still shows a key of the device
  // held.
  void RequireNoKeyHeld(std::int32_t device_id) const;

  std::size_t events() const { return events_; }

 private:
  void CheckEvent(const std::uint8_t* message, std::size_t size) const;

  std::map<std::string, flutter::BinaryMessageHandler> handlers_;
  bool listening_ = false;
  std::function<std::int32_t()> expected_device_;
  // Send is const in the messenger interface; what it learns is kept here.
  mutable std::set<std::pair<std::int32_t, std::int32_t>> keys_down_;
  mutable std::size_t events_ = 0;
};

}  // namespace ostrel::fuzz

#endif  // FUZZ_CHECKING_MESSENGER_H_
