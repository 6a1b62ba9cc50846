#ifndef FLUTTER_STANDARD_CODEC_SERIALIZER_H_
#define FLUTTER_STANDARD_CODEC_SERIALIZER_H_

#include <cstddef>
#include <cstdint>

#include "byte_streams.h"
#include "encodable_value.h"

namespace flutter {

// Reads and writes single values in the standard binary format. A subclass
// adds application types (type bytes 128 and up) by overriding
// ReadValueOfType and WriteValue and deferring to this class for the rest.
class StandardCodecSerializer {
 public:
  // The deepest level at which a value may sit while decoding: the outermost
  // value is at level 1, the elements of a list or map at level L are at
  // level L + 1. A value deeper than this decodes as null without being
  // read, instead of growing the stack without bound; real messages stay far
  // below this.
  static constexpr int kMaxNestingDepth = 64;

  virtual ~StandardCodecSerializer();

  StandardCodecSerializer(StandardCodecSerializer const&) = delete;
  StandardCodecSerializer& operator=(StandardCodecSerializer const&) = delete;

  // The process-wide serializer for the standard types only.
  static const StandardCodecSerializer& GetInstance();

  // Reads one value, type byte first. Decoding is lenient: bytes missing at
  // the end read as zeros (with the invalid-read line), an unknown type byte
  // reads as null, and a size larger than the bytes left reads as null.
  EncodableValue ReadValue(ByteStreamReader* stream) const;

  // Writes one value, type byte first. A value that the format cannot carry
  // (a custom value this serializer does not know, a size above 2^32 - 1)
  // leaves the stream failed.
  virtual void WriteValue(const EncodableValue& value,
                          ByteStreamWriter* stream) const;

 protected:
  StandardCodecSerializer();

  // Reads the payload of a value whose type byte has been read. An unknown
  // type byte reads as null, and reading goes on with the next byte. A large
  // integer (type 5) reads as its hexadecimal text, a string, since no
  // alternative can hold it.
  virtual EncodableValue ReadValueOfType(uint8_t type,
                                         ByteStreamReader* stream) const;

  // Sizes below 254 take one byte, up to 0xFFFF the byte 254 and a uint16,
  // above that the byte 255 and a uint32.
  size_t ReadSize(ByteStreamReader* stream) const;
  void WriteSize(size_t size, ByteStreamWriter* stream) const;
};

}  // namespace flutter

#endif  // FLUTTER_STANDARD_CODEC_SERIALIZER_H_
