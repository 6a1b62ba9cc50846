// The standard codecs under fuzzing: arbitrary bytes are decoded as a
// message, a method call and a response envelope. Decoding is lenient, so
// every message decodes, and so does every method call whose name is a
// string (absent arguments are the null value). Whatever decodes must encode
// again, and what that encoding decodes to must encode to the same bytes:
// after one pass every value has one canonical form (zero padding, the
// shortest size prefix, one entry per map key, no trailing bytes). Bytes are
// compared rather than values, since a NaN is never equal to itself.
#include <flutter/encodable_value.h>
#include <flutter/method_call.h>
#include <flutter/method_result.h>
#include <flutter/standard_message_codec.h>
#include <flutter/standard_method_codec.h>
#include <flutter_standin_codec.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "fuzz/fault.h"

namespace {

using flutter::EncodableValue;
using ostrel::fuzz::Require;
using Bytes = std::vector<std::uint8_t>;

// Damaged input is the norm here; its diagnostics would flood the log.
[[maybe_unused]] const bool kDiagnosticsSilenced =
    (flutter_standin::SetCodecDiagnosticsEnabled(false), true);

const flutter::StandardMessageCodec& MessageCodec() {
  return flutter::StandardMessageCodec::GetInstance();
}

const flutter::StandardMethodCodec& MethodCodec() {
  return flutter::StandardMethodCodec::GetInstance();
}

// Decodes `bytes` as a message and returns its encoding.
Bytes Reencoded(const std::uint8_t* data, std::size_t size) {
  const std::unique_ptr<EncodableValue> value =
      MessageCodec().DecodeMessage(data, size);
  Require(value != nullptr, "a message did not decode");
  const std::unique_ptr<Bytes> encoded = MessageCodec().EncodeMessage(*value);
  Require(encoded != nullptr, "a decoded message does not encode");
  return *encoded;
}

void MessageRoundTrip(const std::uint8_t* data, std::size_t size) {
  const Bytes first = Reencoded(data, size);
  const Bytes second = Reencoded(first.data(), first.size());
  Require(second == first, "a message does not round-trip");
}

Bytes Encode(const EncodableValue& value) {
  const std::unique_ptr<Bytes> encoded = MessageCodec().EncodeMessage(value);
  Require(encoded != nullptr, "a decoded value does not encode");
  return *encoded;
}

void MethodCallRoundTrip(const std::uint8_t* data, std::size_t size) {
  const auto call = MethodCodec().DecodeMethodCall(data, size);
  const std::unique_ptr<EncodableValue> name =
      MessageCodec().DecodeMessage(data, size);
  Require((call != nullptr) == std::holds_alternative<std::string>(*name),
          "a call was refused although its name is a string, or the other "
          "way round");
  if (!call) return;
  Require(call->arguments() != nullptr, "a decoded call without arguments");
  const std::unique_ptr<Bytes> encoded = MethodCodec().EncodeMethodCall(*call);
  Require(encoded != nullptr, "a decoded method call does not encode");
  const auto again = MethodCodec().DecodeMethodCall(*encoded);
  Require(again != nullptr, "an encoded method call does not decode");
  Require(again->method_name() == call->method_name() &&
              Encode(*again->arguments()) == Encode(*call->arguments()),
          "a method call does not round-trip");
}

// One response envelope, decoded.
class Response : public flutter::MethodResult<EncodableValue> {
 public:
  enum class Kind { kNone, kSuccess, kError, kNotImplemented };
  Kind kind = Kind::kNone;
  int calls = 0;
  std::optional<EncodableValue> value;  // result or error details
  std::string code;
  std::string message;

  // The same response in its canonical form.
  std::unique_ptr<Bytes> Encode() const {
    const EncodableValue* present = value ? &*value : nullptr;
    if (kind == Kind::kSuccess) {
      return MethodCodec().EncodeSuccessEnvelope(present);
    }
    return MethodCodec().EncodeErrorEnvelope(code, message, present);
  }

 protected:
  void SuccessInternal(const EncodableValue* result) override {
    Record(Kind::kSuccess, result);
  }
  void ErrorInternal(const std::string& error_code,
                     const std::string& error_message,
                     const EncodableValue* details) override {
    Record(Kind::kError, details);
    code = error_code;
    message = error_message;
  }
  void NotImplementedInternal() override {
    Record(Kind::kNotImplemented, nullptr);
  }

 private:
  void Record(Kind recorded, const EncodableValue* recorded_value) {
    ++calls;
    kind = recorded;
    if (recorded_value != nullptr) value = *recorded_value;
  }
};

void ResponseRoundTrip(const std::uint8_t* data, std::size_t size) {
  Response first;
  const bool decoded =
      MethodCodec().DecodeAndProcessResponseEnvelope(data, size, &first);
  Require(decoded ? first.calls == 1 : first.calls == 0,
          "a response was reported other than once, or reported although "
          "malformed");
  // Telling "not implemented" (an empty reply) apart is the caller's part.
  Require(first.kind != Response::Kind::kNotImplemented,
          "the codec reported a response as not implemented");
  Require(decoded || (size > 0 && data[0] != 0),
          "a success envelope was refused");
  if (!decoded) return;
  const std::unique_ptr<Bytes> encoded = first.Encode();
  Require(encoded != nullptr, "a decoded response does not encode");
  Response second;
  Require(MethodCodec().DecodeAndProcessResponseEnvelope(
              encoded->data(), encoded->size(), &second),
          "an encoded response does not decode");
  const std::unique_ptr<Bytes> again = second.Encode();
  Require(second.kind == first.kind && again != nullptr && *again == *encoded,
          "a response does not round-trip");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data,
                                      std::size_t size) {
  MessageRoundTrip(data, size);
  MethodCallRoundTrip(data, size);
  ResponseRoundTrip(data, size);
  return 0;
}
