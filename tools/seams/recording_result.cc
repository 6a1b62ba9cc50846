/*
 * Appends each outcome handed to the result as an Outcome, in order. The queries read only the
 * case of exactly one outcome. A result that was never answered, or answered twice, is then
 * neither a success nor a failure, and single() is null.
 */
#include "tools/seams/recording_result.h"

namespace seams {
namespace {

std::optional<flutter::EncodableValue> Optional(
    const flutter::EncodableValue* value) {
  // A missing value becomes nullopt, unlike a present null EncodableValue.
  return value != nullptr ? std::optional<flutter::EncodableValue>(*value)
                          : std::nullopt;
}

}  // namespace

bool RecordingResult::Outcome::operator==(const Outcome& other) const {
  return kind == other.kind && value == other.value && code == other.code &&
         message == other.message;
}

const RecordingResult::Outcome* RecordingResult::single() const {
  // Null for zero outcomes and for two or more.
  return outcomes_.size() == 1 ? &outcomes_.front() : nullptr;
}

bool RecordingResult::succeeded() const {
  return single() != nullptr && single()->kind == Kind::kSuccess;
}

std::optional<flutter::EncodableValue> RecordingResult::success() const {
  if (!succeeded()) return std::nullopt;
  // A success without a value reads as a null EncodableValue, so nullopt here always means not a
  // success.
  return single()->value.value_or(flutter::EncodableValue());
}

bool RecordingResult::failed() const {
  return single() != nullptr && single()->kind == Kind::kError;
}

void RecordingResult::SuccessInternal(const flutter::EncodableValue* result) {
  // Code and message stay empty for a success.
  outcomes_.push_back({Kind::kSuccess, Optional(result), "", ""});
}

void RecordingResult::ErrorInternal(const std::string& code,
                                    const std::string& message,
                                    const flutter::EncodableValue* details) {
  outcomes_.push_back({Kind::kError, Optional(details), code, message});
}

void RecordingResult::NotImplementedInternal() {
  outcomes_.push_back({Kind::kNotImplemented, std::nullopt, "", ""});
}

std::ostream& operator<<(std::ostream& out, RecordingResult::Kind kind) {
  switch (kind) {
    case RecordingResult::Kind::kSuccess:
      return out << "success";
    case RecordingResult::Kind::kError:
      return out << "error";
    case RecordingResult::Kind::kNotImplemented:
      break;
  }
  // Reached for kNotImplemented and for any value outside the enum.
  return out << "not implemented";
}

std::ostream& operator<<(std::ostream& out,
                         const RecordingResult::Outcome& outcome) {
  // The value is shown only as set or none.
  return out << outcome.kind << " code=" << outcome.code
             << " message=" << outcome.message
             << " value=" << (outcome.value ? "set" : "none");
}

}  // namespace seams
