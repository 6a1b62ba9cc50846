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
#include "tools/seams/recording_result.h"

namespace {

using flutter::EncodableValue;
using ostrel::fuzz::Require;
using seams::RecordingResult;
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

// A decoded response in its canonical form.
std::unique_ptr<Bytes> Encode(const RecordingResult::Outcome& response) {
  const EncodableValue* present = response.value ? &*response.value : nullptr;
  if (response.kind == RecordingResult::Kind::kSuccess) {
    return MethodCodec().EncodeSuccessEnvelope(present);
  }
  return MethodCodec().EncodeErrorEnvelope(response.code, response.message,
                                           present);
}

void ResponseRoundTrip(const std::uint8_t* data, std::size_t size) {
  RecordingResult first;
  const bool decoded =
      MethodCodec().DecodeAndProcessResponseEnvelope(data, size, &first);
  Require(first.outcomes().size() == (decoded ? 1u : 0u),
          "a response was reported other than once, or reported although "
          "malformed");
  // Telling "not implemented" (an empty reply) apart is the caller's part.
  Require(!decoded ||
              first.single()->kind != RecordingResult::Kind::kNotImplemented,
          "the codec reported a response as not implemented");
  Require(decoded || (size > 0 && data[0] != 0),
          "a success envelope was refused");
  if (!decoded) return;
  const std::unique_ptr<Bytes> encoded = Encode(*first.single());
  Require(encoded != nullptr, "a decoded response does not encode");
  RecordingResult second;
  Require(MethodCodec().DecodeAndProcessResponseEnvelope(
              encoded->data(), encoded->size(), &second) &&
              second.single() != nullptr,
          "an encoded response does not decode");
  const std::unique_ptr<Bytes> again = Encode(*second.single());
  Require(second.single()->kind == first.single()->kind && again != nullptr &&
              *again == *encoded,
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
