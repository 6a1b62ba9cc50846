/*
 * Holds the process-wide switch for codec diagnostics and the fixed-width number reads and writes
 * that every stream builds on its byte primitives. Numbers are assembled or split byte by byte in
 * little-endian order. Floats travel as their bit patterns copied with memcpy, so the host's byte
 * order never matters.
 */
#include "flutter/byte_streams.h"

#include <flutter_standin_codec.h>

#include <atomic>
#include <cstring>
#include <iostream>

namespace flutter_standin {
namespace {
// Atomic, so that it can be switched from any thread; it starts on.
std::atomic<bool> g_diagnostics_enabled{true};
}  // namespace

void SetCodecDiagnosticsEnabled(bool enabled) {
  g_diagnostics_enabled = enabled;
}

bool CodecDiagnosticsEnabled() { return g_diagnostics_enabled; }

}  // namespace flutter_standin

namespace flutter {

void ByteStreamReader::ReportInvalidRead() {
  failed_ = true;
  if (flutter_standin::CodecDiagnosticsEnabled()) {
    std::cerr << "Invalid read in StandardCodecByteStreamReader" << std::endl;
  }
}

uint64_t ByteStreamReader::ReadLittleEndian(size_t byte_count) {
  // Zero-filled and sized for the widest value; the callers here pass 4 or 8. A failed ReadBytes
  // zeroes the bytes too, so the result is then 0.
  uint8_t bytes[8] = {};
  ReadBytes(bytes, byte_count);
  uint64_t value = 0;
  // Walks from the last byte to the first, so bytes {0x34, 0x12} with count 2 give 0x1234.
  for (size_t i = byte_count; i > 0; --i) {
    value = (value << 8) | bytes[i - 1];
  }
  return value;
}

int32_t ByteStreamReader::ReadInt32() {
  // Narrowing to uint32_t first makes the signed result a reinterpretation of the 32 bits: bytes
  // FF FF FF FF give -1.
  return static_cast<int32_t>(static_cast<uint32_t>(ReadLittleEndian(4)));
}

int64_t ByteStreamReader::ReadInt64() {
  return static_cast<int64_t>(ReadLittleEndian(8));
}

float ByteStreamReader::ReadFloat() {
  const uint32_t bits = static_cast<uint32_t>(ReadLittleEndian(4));
  float value;
  std::memcpy(&value, &bits, sizeof(value));
  return value;
}

double ByteStreamReader::ReadDouble() {
  const uint64_t bits = ReadLittleEndian(8);
  double value;
  std::memcpy(&value, &bits, sizeof(value));
  return value;
}

void ByteStreamWriter::WriteLittleEndian(uint64_t value, size_t byte_count) {
  uint8_t bytes[8];
  for (size_t i = 0; i < byte_count; ++i) {
    // Byte i takes bits 8i to 8i+7, lowest first; 0x1234 with count 2 writes 0x34, then 0x12.
    bytes[i] = static_cast<uint8_t>(value >> (8 * i));
  }
  WriteBytes(bytes, byte_count);
}

void ByteStreamWriter::WriteInt32(int32_t value) {
  // The unsigned 32-bit cast keeps a negative value from gaining sign-extended high bits; only 4
  // bytes are written.
  WriteLittleEndian(static_cast<uint32_t>(value), 4);
}

void ByteStreamWriter::WriteInt64(int64_t value) {
  WriteLittleEndian(static_cast<uint64_t>(value), 8);
}

void ByteStreamWriter::WriteFloat(float value) {
  uint32_t bits;
  std::memcpy(&bits, &value, sizeof(bits));
  WriteLittleEndian(bits, 4);
}

void ByteStreamWriter::WriteDouble(double value) {
  uint64_t bits;
  std::memcpy(&bits, &value, sizeof(bits));
  WriteLittleEndian(bits, 8);
}

}  // namespace flutter
