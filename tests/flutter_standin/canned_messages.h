#ifndef OSTREL_TESTS_FLUTTER_STANDIN_CANNED_MESSAGES_H_
#define OSTREL_TESTS_FLUTTER_STANDIN_CANNED_MESSAGES_H_

// The exact bytes of the messages that the manual-controls channel carries,
// written out by hand from the format's rules.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace ostrel::test {

// Laid out one field per line, as the bytes are read.
// clang-format off
// {"axisId": 11, "deviceId": 0, "method": "onAxisEvent", "value": 0.5}
constexpr uint8_t kAxisEventEnvelope[] = {
    0x00,                                // success envelope
    0x0D,                                // map
    0x04,                                // 4 entries
    0x07, 0x06,                          // string, 6 bytes
    'a', 'x', 'i', 's', 'I', 'd',        // key "axisId"
    0x03,                                // int32
    0x0B, 0x00, 0x00, 0x00,              // 11, little-endian
    0x07, 0x08,                          // string, 8 bytes
    'd', 'e', 'v', 'i', 'c', 'e', 'I', 'd',  // key "deviceId"
    0x03,                                // int32
    0x00, 0x00, 0x00, 0x00,              // 0
    0x07, 0x06,                          // string, 6 bytes
    'm', 'e', 't', 'h', 'o', 'd',        // key "method"
    0x07, 0x0B,                          // string, 11 bytes
    'o', 'n', 'A', 'x', 'i', 's', 'E', 'v', 'e', 'n', 't',  // "onAxisEvent"
    0x07, 0x05,                          // string, 5 bytes
    'v', 'a', 'l', 'u', 'e',             // key "value"
    0x06,                                // float64, at offset 59
    0x00, 0x00, 0x00, 0x00,              // padding up to offset 64
    0x00, 0x00, 0x00, 0x00,              // 0.5 = 0x3FE0000000000000,
    0x00, 0x00, 0xE0, 0x3F,              //   little-endian
};
static_assert(sizeof(kAxisEventEnvelope) == 72, "axis event envelope");

// {"action": "up", "deviceId": 3, "keyCode": 96, "method": "onButtonEvent"}
constexpr uint8_t kButtonEventEnvelope[] = {
    0x00,                                // success envelope
    0x0D,                                // map
    0x04,                                // 4 entries
    0x07, 0x06,                          // string, 6 bytes
    'a', 'c', 't', 'i', 'o', 'n',        // key "action"
    0x07, 0x02,                          // string, 2 bytes
    'u', 'p',                            // "up"
    0x07, 0x08,                          // string, 8 bytes
    'd', 'e', 'v', 'i', 'c', 'e', 'I', 'd',  // key "deviceId"
    0x03,                                // int32
    0x03, 0x00, 0x00, 0x00,              // 3
    0x07, 0x07,                          // string, 7 bytes
    'k', 'e', 'y', 'C', 'o', 'd', 'e',   // key "keyCode"
    0x03,                                // int32
    0x60, 0x00, 0x00, 0x00,              // 96
    0x07, 0x06,                          // string, 6 bytes
    'm', 'e', 't', 'h', 'o', 'd',        // key "method"
    0x07, 0x0D,                          // string, 13 bytes
    'o', 'n', 'B', 'u', 't', 't', 'o', 'n',  // "onButtonEvent"
    'E', 'v', 'e', 'n', 't',             //   (continued)
};
static_assert(sizeof(kButtonEventEnvelope) == 67, "button event envelope");

// The call the other side makes when its stream gets a listener.
constexpr uint8_t kListenCall[] = {
    0x07, 0x06,                          // string, 6 bytes
    'l', 'i', 's', 't', 'e', 'n',        // method name
    0x00,                                // arguments: null
};
static_assert(sizeof(kListenCall) == 9, "listen call");

// The answer to "cancel" when no stream is open.
constexpr uint8_t kNoActiveStreamEnvelope[] = {
    0x01,                                // error envelope
    0x07, 0x05,                          // string, 5 bytes
    'e', 'r', 'r', 'o', 'r',             // code
    0x07, 0x1A,                          // string, 26 bytes
    'N', 'o', ' ', 'a', 'c', 't', 'i', 'v', 'e', ' ',  // message
    's', 't', 'r', 'e', 'a', 'm', ' ',   //   (continued)
    't', 'o', ' ', 'c', 'a', 'n', 'c', 'e', 'l',  //   (continued)
    0x00,                                // details: null
};
static_assert(sizeof(kNoActiveStreamEnvelope) == 37, "cancel error envelope");

// The call the other side makes when its stream loses its last listener.
constexpr uint8_t kCancelCall[] = {
    0x07, 0x06,                          // string, 6 bytes
    'c', 'a', 'n', 'c', 'e', 'l',        // method name
    0x00,                                // arguments: null
};
static_assert(sizeof(kCancelCall) == 9, "cancel call");

// The answer to a successful "listen" or "cancel".
constexpr uint8_t kNullSuccessEnvelope[] = {
    0x00,  // success envelope
    0x00,  // result: null
};
static_assert(sizeof(kNullSuccessEnvelope) == 2, "null success envelope");

// clang-format on

template <size_t N>
std::vector<uint8_t> Bytes(const uint8_t (&array)[N]) {
  return std::vector<uint8_t>(array, array + N);
}

}  // namespace ostrel::test

#endif  // OSTREL_TESTS_FLUTTER_STANDIN_CANNED_MESSAGES_H_
