/*
 * Public Success, Error and EndOfStream each forward to one protected pure virtual hook, which a
 * subclass implements to deliver the event. Overloads without a value pass a null pointer, so the
 * hook can tell an absent event or details from a given one.
 */
#ifndef FLUTTER_EVENT_SINK_H_
#define FLUTTER_EVENT_SINK_H_

#include <string>

#include "encodable_value.h"

namespace flutter {

// Where a stream handler puts the events of an open stream.
template <typename T = EncodableValue>
class EventSink {
 public:
  EventSink() = default;
  virtual ~EventSink() = default;

  // Not copyable: the stream handler receives and keeps its sink through a unique_ptr.
  EventSink(EventSink const&) = delete;
  EventSink& operator=(EventSink const&) = delete;

  void Success(const T& event) { SuccessInternal(&event); }
  void Success() { SuccessInternal(nullptr); }

  void Error(const std::string& error_code, const std::string& error_message,
             const T& error_details) {
    ErrorInternal(error_code, error_message, &error_details);
  }
  void Error(const std::string& error_code,
             const std::string& error_message = "") {
    ErrorInternal(error_code, error_message, nullptr);
  }

  void EndOfStream() { EndOfStreamInternal(); }

 protected:
  // The default argument is never used by the public calls, which always pass the pointer
  // explicitly.
  virtual void SuccessInternal(const T* event = nullptr) = 0;
  virtual void ErrorInternal(const std::string& error_code,
                             const std::string& error_message,
                             const T* error_details) = 0;
  virtual void EndOfStreamInternal() = 0;
};

}  // namespace flutter

#endif  // FLUTTER_EVENT_SINK_H_
