// Frames of the test bridge between the stand-in engine and a test driver
// that plays the Dart side. The wire format is documented for the driver's
// side in tests/support/dart_side/README.md:
//
//   frame = body length (uint32, little-endian) + body
//   body  = kind (one byte) + fields
//   field = byte count (uint32, little-endian) + bytes
#ifndef STANDINS_FLUTTER_WINDOWS_ENGINE_BRIDGE_FRAME_H_
#define STANDINS_FLUTTER_WINDOWS_ENGINE_BRIDGE_FRAME_H_

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace flutter_standin {

// A body longer than this is taken as a broken stream, not allocated.
inline constexpr uint32_t kMaxFrameBody = 16u * 1024u * 1024u;

enum class FrameKind : char {
  // Engine to driver.
  kProperties = 'P',   // what FlutterDesktopEngineCreate received
  kHostMessage = 'M',  // a message that the host sent to the Dart side
  kReply = 'R',        // the host's answer to a delivered message
  kObservation = 'O',  // something the stand-in saw happen
  // Driver to engine.
  kDeliver = 'D',  // a message for the host's handler of a channel
  kAnswer = 'A',   // the Dart side's answer to a host message
  kCommand = 'C',  // a stand-in action, such as posting a window message
};

struct Frame {
  FrameKind kind;
  std::vector<std::string> fields;
};

// The whole frame, length prefix included.
std::string EncodeFrame(const Frame& frame);

// Decodes a body (without its length prefix). Empty when a field runs past
// the end or the kind is unknown.
std::optional<Frame> DecodeFrameBody(const uint8_t* body, size_t size);

// Reads the little-endian uint32 at |bytes|.
uint32_t ReadU32(const uint8_t* bytes);

}  // namespace flutter_standin

#endif  // STANDINS_FLUTTER_WINDOWS_ENGINE_BRIDGE_FRAME_H_
