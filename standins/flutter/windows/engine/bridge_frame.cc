/*
 * Encodes and decodes the bridge's frames. EncodeFrame builds the length-prefixed bytes that
 * Bridge::Send writes. DecodeFrameBody parses a body that the reader thread has already cut from
 * the stream by its prefix.
 */
#include "engine/bridge_frame.h"

namespace flutter_standin {
namespace {

// Least significant byte first: 0x0102 becomes 02 01 00 00.
void AppendU32(std::string* out, uint32_t value) {
  for (int shift = 0; shift < 32; shift += 8) {
    out->push_back(static_cast<char>((value >> shift) & 0xFF));
  }
}

// Accepts only the seven enum letters; any other byte makes the whole body undecodable.
bool IsKnownKind(uint8_t kind) {
  switch (static_cast<FrameKind>(kind)) {
    case FrameKind::kProperties:
    case FrameKind::kHostMessage:
    case FrameKind::kReply:
    case FrameKind::kObservation:
    case FrameKind::kDeliver:
    case FrameKind::kAnswer:
    case FrameKind::kCommand:
      return true;
  }
  return false;
}

}  // namespace

uint32_t ReadU32(const uint8_t* bytes) {
  return static_cast<uint32_t>(bytes[0]) |
         static_cast<uint32_t>(bytes[1]) << 8 |
         static_cast<uint32_t>(bytes[2]) << 16 |
         static_cast<uint32_t>(bytes[3]) << 24;
}

std::string EncodeFrame(const Frame& frame) {
  // Frame{kReply, {"7"}} gives the body 'R' 01 00 00 00 '7' (6 bytes), then the output 06 00 00 00
  // followed by that body, 10 bytes in all.
  std::string body(1, static_cast<char>(frame.kind));
  for (const std::string& field : frame.fields) {
    AppendU32(&body, static_cast<uint32_t>(field.size()));
    body += field;
  }
  std::string out;
  out.reserve(4 + body.size());
  AppendU32(&out, static_cast<uint32_t>(body.size()));
  out += body;
  return out;
}

std::optional<Frame> DecodeFrameBody(const uint8_t* body, size_t size) {
  // A lone kind byte is a valid frame with no fields, and a field may be empty.
  if (size < 1 || !IsKnownKind(body[0])) {
    return std::nullopt;
  }
  Frame frame{static_cast<FrameKind>(body[0]), {}};
  size_t at = 1;
  while (at < size) {
    if (size - at < 4) {
      return std::nullopt;
    }
    const uint32_t length = ReadU32(body + at);
    at += 4;
    // Compared against the remaining count rather than computing at + length, so a huge length
    // cannot wrap around.
    if (length > size - at) {
      return std::nullopt;
    }
    frame.fields.emplace_back(reinterpret_cast<const char*>(body + at), length);
    at += length;
  }
  return frame;
}

}  // namespace flutter_standin
