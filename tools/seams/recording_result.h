// A method result that keeps every outcome it is handed, in order: what the
// standard method codec decoded from a response envelope, or what a handler
// answered.
#ifndef TOOLS_SEAMS_RECORDING_RESULT_H_
#define TOOLS_SEAMS_RECORDING_RESULT_H_

#include <flutter/encodable_value.h>
#include <flutter/method_result.h>

#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace seams {

class RecordingResult : public flutter::MethodResult<flutter::EncodableValue> {
 public:
  enum class Kind { kSuccess, kError, kNotImplemented };

  struct Outcome {
    Kind kind;
    // A success's result or an error's details; none where none was given.
    std::optional<flutter::EncodableValue> value;
    std::string code;     // errors only
    std::string message;  // errors only

    bool operator==(const Outcome& other) const;
  };

  const std::vector<Outcome>& outcomes() const { return outcomes_; }
  // The outcome, when there was exactly one; otherwise null.
  const Outcome* single() const;
  // Exactly one outcome, a success.
  bool succeeded() const;
  // The result of the one outcome when it is a success, null where the
  // success carried none; nothing otherwise.
  std::optional<flutter::EncodableValue> success() const;
  // Exactly one outcome, an error.
  bool failed() const;

 protected:
  void SuccessInternal(const flutter::EncodableValue* result) override;
  void ErrorInternal(const std::string& code, const std::string& message,
                     const flutter::EncodableValue* details) override;
  void NotImplementedInternal() override;

 private:
  std::vector<Outcome> outcomes_;
};

std::ostream& operator<<(std::ostream& out, RecordingResult::Kind kind);
std::ostream& operator<<(std::ostream& out,
                         const RecordingResult::Outcome& outcome);

}  // namespace seams

#endif  // TOOLS_SEAMS_RECORDING_RESULT_H_
