#ifndef FLUTTER_STANDARD_MESSAGE_CODEC_H_
#define FLUTTER_STANDARD_MESSAGE_CODEC_H_

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "encodable_value.h"
#include "message_codec.h"
#include "standard_codec_serializer.h"

namespace flutter {

// A message is one value in the standard binary format.
class StandardMessageCodec : public MessageCodec<EncodableValue> {
 public:
  // One codec per serializer for the life of the process; null means the
  // standard serializer.
  static const StandardMessageCodec& GetInstance(
      const StandardCodecSerializer* serializer = nullptr);

  ~StandardMessageCodec() override;

  StandardMessageCodec(StandardMessageCodec const&) = delete;
  StandardMessageCodec& operator=(StandardMessageCodec const&) = delete;

 protected:
  // Never null: decoding is lenient (see StandardCodecSerializer::ReadValue).
  // An empty message decodes to the null value, and bytes after the value
  // are ignored.
  std::unique_ptr<EncodableValue> DecodeMessageInternal(
      const uint8_t* binary_message, const size_t message_size) const override;

  std::unique_ptr<std::vector<uint8_t>> EncodeMessageInternal(
      const EncodableValue& message) const override;

 private:
  explicit StandardMessageCodec(const StandardCodecSerializer* serializer);

  const StandardCodecSerializer* serializer_;
};

}  // namespace flutter

#endif  // FLUTTER_STANDARD_MESSAGE_CODEC_H_
