#ifndef FLUTTER_STANDARD_METHOD_CODEC_H_
#define FLUTTER_STANDARD_METHOD_CODEC_H_

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "encodable_value.h"
#include "method_call.h"
#include "method_codec.h"
#include "method_result.h"
#include "standard_codec_serializer.h"

namespace flutter {

// Method calls and envelopes built from values in the standard binary format:
// a call is the method name then the arguments; a success envelope is the
// byte 0 then the result; an error envelope is the byte 1 then code, message
// and details.
class StandardMethodCodec : public MethodCodec<EncodableValue> {
 public:
  // One codec per serializer for the life of the process; null means the
  // standard serializer.
  static const StandardMethodCodec& GetInstance(
      const StandardCodecSerializer* serializer = nullptr);

  ~StandardMethodCodec() override;

  StandardMethodCodec(StandardMethodCodec const&) = delete;
  StandardMethodCodec& operator=(StandardMethodCodec const&) = delete;

 protected:
  // Null only when the method name is not a string. The arguments of a
  // decoded call are never null: absent arguments decode to a null value.
  std::unique_ptr<MethodCall<EncodableValue>> DecodeMethodCallInternal(
      const uint8_t* message, size_t message_size) const override;

  std::unique_ptr<std::vector<uint8_t>> EncodeMethodCallInternal(
      const MethodCall<EncodableValue>& method_call) const override;

  std::unique_ptr<std::vector<uint8_t>> EncodeSuccessEnvelopeInternal(
      const EncodableValue* result) const override;

  // An empty message is written as null, the way the other side spells "no
  // message".
  std::unique_ptr<std::vector<uint8_t>> EncodeErrorEnvelopeInternal(
      const std::string& error_code, const std::string& error_message,
      const EncodableValue* error_details) const override;

  // An empty envelope is a success without a result. Bytes after the values,
  // such as a Dart side's stack trace after the details, are ignored. False
  // for an unknown envelope byte, and for an error whose code is not a string
  // or whose message is neither a string nor null.
  bool DecodeAndProcessResponseEnvelopeInternal(
      const uint8_t* response, size_t response_size,
      MethodResult<EncodableValue>* result) const override;

 private:
  explicit StandardMethodCodec(const StandardCodecSerializer* serializer);

  const StandardCodecSerializer* serializer_;
};

}  // namespace flutter

#endif  // FLUTTER_STANDARD_METHOD_CODEC_H_
