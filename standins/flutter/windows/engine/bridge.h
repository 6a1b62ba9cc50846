// The connection to a test driver that plays the Dart side.
//
// One per process, made when the first engine is created and kept until the
// process ends, so that it also reports what happens after an engine is gone
// (a window shown after a failed start, for instance). A reader thread takes
// frames off the socket; they are handed to the receiver on the thread that
// made the bridge, the window's thread, through a message-only window, since
// the host's handlers take no locks.
#ifndef STANDINS_FLUTTER_WINDOWS_ENGINE_BRIDGE_H_
#define STANDINS_FLUTTER_WINDOWS_ENGINE_BRIDGE_H_

#include <windows.h>

#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "engine/bridge_frame.h"

namespace flutter_standin {

inline constexpr char kDartSidePortVariable[] = "OSTREL_DART_SIDE_PORT";

// Reply statuses of a kReply frame.
inline constexpr char kReplyAnswered[] = "reply";
inline constexpr char kReplyNoHandler[] = "no_handler";
inline constexpr char kReplyNoEngine[] = "no_engine";

class BridgeReceiver {
 public:
  virtual ~BridgeReceiver() = default;
  // A kDeliver, kAnswer or kCommand frame, on the window's thread.
  virtual void OnBridgeFrame(const Frame& frame) = 0;
};

// Reads a port number: decimal digits only, 1 to 65535.
std::optional<unsigned short> ParsePort(const char* text);

class Bridge {
 public:
  // Null when OSTREL_DART_SIDE_PORT is unset, malformed, or nothing listens
  // there (a message on standard error says which). Call on the window's
  // thread.
  static Bridge* ForProcess();

  Bridge(const Bridge&) = delete;
  Bridge& operator=(const Bridge&) = delete;

  // From any thread. After a failed write the connection counts as gone and
  // later frames are dropped.
  void Send(const Frame& frame);
  void Observe(const std::string& name, std::vector<std::string> details = {});

  // Frames go to |receiver| until it is replaced; null sends deliveries back
  // as kReplyNoEngine.
  void SetReceiver(BridgeReceiver* receiver) { receiver_ = receiver; }
  BridgeReceiver* receiver() const { return receiver_; }

 private:
  explicit Bridge(uintptr_t socket);

  static Bridge* Connect();
  bool StartDispatchWindow();
  void ReadLoop();
  void DispatchQueued();
  static LRESULT CALLBACK DispatchProc(HWND window, UINT message, WPARAM wparam,
                                       LPARAM lparam);

  // A SOCKET; winsock2.h stays out of this header.
  const uintptr_t socket_;
  std::mutex write_mutex_;
  bool broken_ = false;

  std::mutex queue_mutex_;
  std::deque<Frame> queue_;
  HWND dispatch_window_ = nullptr;

  BridgeReceiver* receiver_ = nullptr;
};

}  // namespace flutter_standin

#endif  // STANDINS_FLUTTER_WINDOWS_ENGINE_BRIDGE_H_
