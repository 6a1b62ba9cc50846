// Readable text for the messages that the host sends to the Dart side, as the
// view lists them.
#ifndef STANDINS_FLUTTER_WINDOWS_ENGINE_EVENT_TEXT_H_
#define STANDINS_FLUTTER_WINDOWS_ENGINE_EVENT_TEXT_H_

#include <cstddef>
#include <cstdint>
#include <string>

namespace flutter_standin {

// Longest line; longer text is cut and ends in "...".
inline constexpr size_t kMaxEventTextLength = 100;

// One line for an event-channel message in the standard method codec, e.g.
// "onAxisEvent dev 0 axis 11 value 0.500", "onButtonEvent dev 3 key 96 up",
// "end of stream", "error code: message"; other values are written out.
std::string DescribeHostMessage(const uint8_t* data, size_t size);

}  // namespace flutter_standin

#endif  // STANDINS_FLUTTER_WINDOWS_ENGINE_EVENT_TEXT_H_
