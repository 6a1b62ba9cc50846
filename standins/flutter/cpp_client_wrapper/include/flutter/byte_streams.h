#ifndef FLUTTER_BYTE_STREAMS_H_
#define FLUTTER_BYTE_STREAMS_H_

#include <cstddef>
#include <cstdint>

namespace flutter {

// The source that a serializer reads values from. Reads never go out of
// bounds: a read past the end yields zero bytes, writes the invalid-read line
// to standard error and leaves the position where it was, and reading goes
// on. failed() records that it happened.
class ByteStreamReader {
 public:
  ByteStreamReader() = default;
  virtual ~ByteStreamReader() = default;

  ByteStreamReader(ByteStreamReader const&) = delete;
  ByteStreamReader& operator=(ByteStreamReader const&) = delete;

  virtual uint8_t ReadByte() = 0;
  virtual void ReadBytes(uint8_t* buffer, size_t length) = 0;
  // Skips padding up to the next multiple of alignment, counted from the
  // start of the message.
  virtual void ReadAlignment(uint8_t alignment) = 0;
  // Bytes not yet read. A declared length is checked against it before any
  // allocation, so that a lying length cannot ask for gigabytes.
  virtual size_t remaining() const = 0;

  // Moves past every byte not yet read; later reads are past the end.
  virtual void SkipToEnd() {
    while (remaining() > 0) ReadByte();
  }

  // Little-endian, whatever the host's byte order.
  int32_t ReadInt32();
  int64_t ReadInt64();
  float ReadFloat();
  double ReadDouble();

  // Set by a read past the end, also one that a serializer refused before
  // making it (ReportInvalidRead); never cleared.
  bool failed() const { return failed_; }

  // Writes "Invalid read in StandardCodecByteStreamReader" to standard error
  // (unless flutter_standin::SetCodecDiagnosticsEnabled turned it off) and
  // sets failed().
  void ReportInvalidRead();

  // How many values are being read, one inside the other; lets a serializer
  // bound its recursion on hostile input.
  int nesting_depth() const { return nesting_depth_; }
  void set_nesting_depth(int depth) { nesting_depth_ = depth; }

 private:
  uint64_t ReadLittleEndian(size_t byte_count);

  bool failed_ = false;
  int nesting_depth_ = 0;
};

// The sink that a serializer writes values to.
class ByteStreamWriter {
 public:
  ByteStreamWriter() = default;
  virtual ~ByteStreamWriter() = default;

  ByteStreamWriter(ByteStreamWriter const&) = delete;
  ByteStreamWriter& operator=(ByteStreamWriter const&) = delete;

  virtual void WriteByte(uint8_t byte) = 0;
  virtual void WriteBytes(const uint8_t* bytes, size_t length) = 0;
  // Writes zero bytes up to the next multiple of alignment, counted from the
  // start of the message.
  virtual void WriteAlignment(uint8_t alignment) = 0;

  // Little-endian, whatever the host's byte order.
  void WriteInt32(int32_t value);
  void WriteInt64(int64_t value);
  void WriteFloat(float value);
  void WriteDouble(double value);

  // Set by a serializer that meets a value it cannot represent; the bytes
  // written so far are then not a message and must not be sent.
  bool failed() const { return failed_; }
  void Fail() { failed_ = true; }

 private:
  void WriteLittleEndian(uint64_t value, size_t byte_count);

  bool failed_ = false;
};

}  // namespace flutter

#endif  // FLUTTER_BYTE_STREAMS_H_
