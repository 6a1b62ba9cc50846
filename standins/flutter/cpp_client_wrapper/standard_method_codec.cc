/*
 * Frames method calls and their replies on top of the serializer each codec holds, with
 * GetInstance sharing one codec per serializer. Each encoder writes into a fresh vector and
 * returns null once the stream has failed. Decoders read successive values from one reader, so
 * each value starts where the previous one ended.
 */
#include "flutter/standard_method_codec.h"

#include <utility>
#include <variant>

#include "flutter/byte_buffer_streams.h"
#include "instance_per_serializer.h"

namespace flutter {

namespace {

constexpr uint8_t kSuccessEnvelope = 0;
constexpr uint8_t kErrorEnvelope = 1;

// `value`, or null when it is absent. Written as a conditional expression,
// `value ? *value : EncodableValue()` would deep-copy the value first.
const EncodableValue& ValueOrNull(const EncodableValue* value) {
  // Allocated once and never freed, so the returned reference stays valid for every caller, even
  // during static destruction.
  static const EncodableValue* const null_value = new EncodableValue();
  return value != nullptr ? *value : *null_value;
}

bool IsStringOrNull(const EncodableValue& value) {
  return value.IsNull() || std::holds_alternative<std::string>(value);
}

}  // namespace

const StandardMethodCodec& StandardMethodCodec::GetInstance(
    const StandardCodecSerializer* serializer) {
  return internal::InstancePerSerializer<StandardMethodCodec>(
      serializer, [](const StandardCodecSerializer* chosen) {
        return std::unique_ptr<StandardMethodCodec>(
            new StandardMethodCodec(chosen));
      });
}

StandardMethodCodec::StandardMethodCodec(
    const StandardCodecSerializer* serializer)
    : serializer_(serializer) {}

StandardMethodCodec::~StandardMethodCodec() = default;

std::unique_ptr<MethodCall<EncodableValue>>
StandardMethodCodec::DecodeMethodCallInternal(const uint8_t* message,
                                              size_t message_size) const {
  // An empty message reads its type byte past the end as null, so it is refused below as having no
  // name.
  ByteBufferStreamReader stream(message, message_size);
  EncodableValue name = serializer_->ReadValue(&stream);
  std::string* method_name = std::get_if<std::string>(&name);
  if (method_name == nullptr) {
    return nullptr;
  }
  // A call without an arguments value reads past the end, which gives the
  // null value; bytes after the arguments are ignored.
  return std::make_unique<MethodCall<EncodableValue>>(
      *method_name,
      std::make_unique<EncodableValue>(serializer_->ReadValue(&stream)));
}

std::unique_ptr<std::vector<uint8_t>>
StandardMethodCodec::EncodeMethodCallInternal(
    const MethodCall<EncodableValue>& method_call) const {
  auto encoded = std::make_unique<std::vector<uint8_t>>();
  ByteBufferStreamWriter stream(encoded.get());
  serializer_->WriteValue(EncodableValue(method_call.method_name()), &stream);
  // Absent arguments are written as the null value, and DecodeMethodCallInternal reads them back
  // as a null value rather than as absent.
  serializer_->WriteValue(ValueOrNull(method_call.arguments()), &stream);
  if (stream.failed()) {
    return nullptr;
  }
  return encoded;
}

std::unique_ptr<std::vector<uint8_t>>
StandardMethodCodec::EncodeSuccessEnvelopeInternal(
    const EncodableValue* result) const {
  auto encoded = std::make_unique<std::vector<uint8_t>>();
  ByteBufferStreamWriter stream(encoded.get());
  // The envelope byte goes to the stream raw, without a type byte; only the result after it is a
  // serialized value.
  stream.WriteByte(kSuccessEnvelope);
  serializer_->WriteValue(ValueOrNull(result), &stream);
  if (stream.failed()) {
    return nullptr;
  }
  return encoded;
}

std::unique_ptr<std::vector<uint8_t>>
StandardMethodCodec::EncodeErrorEnvelopeInternal(
    const std::string& error_code, const std::string& error_message,
    const EncodableValue* error_details) const {
  auto encoded = std::make_unique<std::vector<uint8_t>>();
  ByteBufferStreamWriter stream(encoded.get());
  stream.WriteByte(kErrorEnvelope);
  serializer_->WriteValue(EncodableValue(error_code), &stream);
  // For example, an empty message costs the single null type byte, where "x" takes three bytes:
  // the string type, the length 1 and the character.
  serializer_->WriteValue(
      error_message.empty() ? EncodableValue() : EncodableValue(error_message),
      &stream);
  serializer_->WriteValue(ValueOrNull(error_details), &stream);
  if (stream.failed()) {
    return nullptr;
  }
  return encoded;
}

bool StandardMethodCodec::DecodeAndProcessResponseEnvelopeInternal(
    const uint8_t* response, size_t response_size,
    MethodResult<EncodableValue>* result) const {
  // Lenient like every decoding: an empty envelope reads its type byte past
  // the end as 0, a success, and its result as null. Whatever follows the
  // values is ignored, a Dart side's stack trace after the details too.
  ByteBufferStreamReader stream(response, response_size);
  // Read as a raw byte, not a value. For example, the bytes 1, 7, 1, 'E', 0, 0 give an error with
  // code "E", no message and null details.
  const uint8_t envelope = stream.ReadByte();
  if (envelope == kSuccessEnvelope) {
    EncodableValue value = serializer_->ReadValue(&stream);
    if (result) {
      // A null result goes through the argument-free Success, so an explicit null result and no
      // result look the same to result.
      if (value.IsNull()) {
        result->Success();
      } else {
        result->Success(value);
      }
    }
    return true;
  }
  if (envelope != kErrorEnvelope) {
    return false;
  }
  // Details that are missing read past the end as null, so an error envelope holding only a code
  // and a message is still accepted.
  EncodableValue code = serializer_->ReadValue(&stream);
  EncodableValue message = serializer_->ReadValue(&stream);
  EncodableValue details = serializer_->ReadValue(&stream);
  if (!std::holds_alternative<std::string>(code) || !IsStringOrNull(message)) {
    return false;
  }
  if (result) {
    // Gives the reference below something to bind to when the message is null; it lives until the
    // Error call returns.
    const std::string no_message;
    const std::string& message_text =
        message.IsNull() ? no_message : std::get<std::string>(message);
    if (details.IsNull()) {
      result->Error(std::get<std::string>(code), message_text);
    } else {
      result->Error(std::get<std::string>(code), message_text, details);
    }
  }
  return true;
}

}  // namespace flutter
