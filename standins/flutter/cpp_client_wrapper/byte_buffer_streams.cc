/*
 * Implements the reader over a byte range that the caller keeps alive and the writer that appends
 * to a vector. Each read is checked against remaining() before memory is touched. A read past the
 * end goes through ReportInvalidRead, yields zeros and leaves the position where it was. Alignment
 * on both sides is counted from offset zero of the buffer.
 */
#include "flutter/byte_buffer_streams.h"

#include <cstring>

namespace flutter {

// A null range counts as empty whatever size is passed, so every read reports rather than
// dereferencing null.
ByteBufferStreamReader::ByteBufferStreamReader(const uint8_t* bytes,
                                               size_t size)
    : bytes_(bytes), size_(bytes == nullptr ? 0 : size) {}

uint8_t ByteBufferStreamReader::ReadByte() {
  if (location_ >= size_) {
    ReportInvalidRead();
    return 0;
  }
  return bytes_[location_++];
}

void ByteBufferStreamReader::ReadBytes(uint8_t* buffer, size_t length) {
  if (length > remaining()) {
    ReportInvalidRead();
    std::memset(buffer, 0, length);
    return;
  }
  // memcpy is skipped for zero length, where the pointers may be null.
  if (length != 0) {
    std::memcpy(buffer, bytes_ + location_, length);
  }
  location_ += length;
}

void ByteBufferStreamReader::ReadAlignment(uint8_t alignment) {
  if (alignment == 0) {
    return;
  }
  // Example: location 5, alignment 4 gives (4 - 1) % 4 = 3, so the position moves to 8. At
  // location 8 the outer % turns 4 into 0.
  const size_t padding = (alignment - location_ % alignment) % alignment;
  // Padding past the end is not a read; the read that follows reports it.
  if (padding > remaining()) {
    location_ = size_;
    return;
  }
  location_ += padding;
}

ByteBufferStreamWriter::ByteBufferStreamWriter(std::vector<uint8_t>* buffer)
    : buffer_(buffer) {}

void ByteBufferStreamWriter::WriteByte(uint8_t byte) {
  buffer_->push_back(byte);
}

void ByteBufferStreamWriter::WriteBytes(const uint8_t* bytes, size_t length) {
  if (length != 0) {
    buffer_->insert(buffer_->end(), bytes, bytes + length);
  }
}

void ByteBufferStreamWriter::WriteAlignment(uint8_t alignment) {
  if (alignment == 0) {
    return;
  }
  // The same formula as the reader's, applied to the bytes already written.
  const size_t padding = (alignment - buffer_->size() % alignment) % alignment;
  buffer_->insert(buffer_->end(), padding, 0);
}

}  // namespace flutter
