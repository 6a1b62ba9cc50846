// The engine's messenger: the host's channel handlers, the messages delivered
// to them that still wait for an answer, and the host's own messages.
#ifndef STANDINS_FLUTTER_WINDOWS_ENGINE_MESSENGER_H_
#define STANDINS_FLUTTER_WINDOWS_ENGINE_MESSENGER_H_

#include <flutter_messenger.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>

namespace flutter_standin {

// Where the messenger sends what the host does. Implemented by the engine.
class MessengerObserver {
 public:
  virtual ~MessengerObserver() = default;
  // A message from the host to the Dart side. |reply_token| is 0 when the host
  // wants no answer; otherwise pass it to FlutterDesktopMessenger::Answer.
  virtual void OnHostMessage(const std::string& channel, const uint8_t* data,
                             size_t size, uint64_t reply_token) = 0;
  virtual void OnHandlerChanged(const std::string& channel, bool installed) = 0;
  // The host answered a handle twice, or one that it never got.
  virtual void OnResponseRefused() = 0;
};

}  // namespace flutter_standin

// Reference counted: the engine holds the first reference, and callers may
// add more (FlutterDesktopMessengerAddRef) to outlive the engine safely.
struct FlutterDesktopMessenger {
 public:
  using ResponseSink = std::function<void(const uint8_t* data, size_t size)>;

  explicit FlutterDesktopMessenger(flutter_standin::MessengerObserver* observer)
      : observer_(observer) {}

  void AddRef() { ++references_; }
  // The last reference frees nothing: the messenger stays behind as the
  // tombstone of its handle (released() turns true), as an engine does.
  void Release() {
    if (--references_ == 0) released_ = true;
  }
  // True once no reference holds the messenger: the real embedding would have
  // freed it, so any call with its handle is a use of freed memory.
  bool released() const { return released_; }

  std::mutex& mutex() { return mutex_; }

  // Whether the engine is still there; false after Detach.
  bool available() const { return observer_ != nullptr; }

  // The engine goes away: handlers and waiting answers are dropped, and from
  // now on nothing is delivered or sent. Callers hold the mutex.
  void Detach();

  FlutterDesktopMessenger(const FlutterDesktopMessenger&) = delete;
  FlutterDesktopMessenger& operator=(const FlutterDesktopMessenger&) = delete;

  void SetCallback(const char* channel, FlutterDesktopMessageCallback callback,
                   void* user_data);

  // Hands |data| to the handler of |channel|. False when there is none;
  // otherwise |on_response| runs once when the host answers.
  bool Deliver(const std::string& channel, const uint8_t* data, size_t size,
               ResponseSink on_response);

  // False for a handle that is not waiting for an answer: a handle is only
  // good once, and a forged one must not reach memory.
  bool Respond(const FlutterDesktopMessageResponseHandle* handle,
               const uint8_t* data, size_t size);

  bool Send(const char* channel, const uint8_t* data, size_t size,
            FlutterDesktopBinaryReply reply, void* user_data);

  // Runs the reply of the host message with |reply_token| once. False when no
  // reply waits under that token.
  bool Answer(uint64_t reply_token, const uint8_t* data, size_t size);

  size_t PendingResponseCount() const { return pending_responses_.size(); }

 private:
  struct Handler {
    FlutterDesktopMessageCallback callback;
    void* user_data;
  };
  struct PendingReply {
    FlutterDesktopBinaryReply reply;
    void* user_data;
  };

  flutter_standin::MessengerObserver* observer_;
  std::atomic<int> references_{1};
  std::atomic<bool> released_{false};
  std::mutex mutex_;
  std::map<std::string, Handler> handlers_;
  // Response handles are numbers dressed as pointers, never dereferenced.
  std::map<uintptr_t, ResponseSink> pending_responses_;
  uintptr_t next_response_id_ = 1;
  std::map<uint64_t, PendingReply> pending_replies_;
  uint64_t next_reply_token_ = 1;
};

#endif  // STANDINS_FLUTTER_WINDOWS_ENGINE_MESSENGER_H_
