/*
 * Encodes and decodes one value in the standard format through the serializer each codec holds,
 * with GetInstance sharing one codec per serializer. Encoding writes into a fresh byte vector and
 * gives null if the writer failed. Decoding reads a single value and always returns one.
 */
#include "flutter/standard_message_codec.h"

#include "flutter/byte_buffer_streams.h"
#include "instance_per_serializer.h"

namespace flutter {

const StandardMessageCodec& StandardMessageCodec::GetInstance(
    const StandardCodecSerializer* serializer) {
  return internal::InstancePerSerializer<StandardMessageCodec>(
      serializer, [](const StandardCodecSerializer* chosen) {
        // The constructor is private, so the codec is built with new here instead of
        // std::make_unique.
        return std::unique_ptr<StandardMessageCodec>(
            new StandardMessageCodec(chosen));
      });
}

StandardMessageCodec::StandardMessageCodec(
    const StandardCodecSerializer* serializer)
    : serializer_(serializer) {}

StandardMessageCodec::~StandardMessageCodec() = default;

std::unique_ptr<EncodableValue> StandardMessageCodec::DecodeMessageInternal(
    const uint8_t* binary_message, const size_t message_size) const {
  // An empty message is the null value; nothing is read.
  if (binary_message == nullptr || message_size == 0) {
    return std::make_unique<EncodableValue>();
  }
  ByteBufferStreamReader stream(binary_message, message_size);
  return std::make_unique<EncodableValue>(serializer_->ReadValue(&stream));
}

std::unique_ptr<std::vector<uint8_t>>
StandardMessageCodec::EncodeMessageInternal(
    const EncodableValue& message) const {
  auto encoded = std::make_unique<std::vector<uint8_t>>();
  ByteBufferStreamWriter stream(encoded.get());
  serializer_->WriteValue(message, &stream);
  // A failed stream, such as one from a value the serializer cannot write, gives null rather than
  // partial bytes.
  if (stream.failed()) {
    return nullptr;
  }
  return encoded;
}

}  // namespace flutter
