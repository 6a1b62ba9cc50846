/*
 * Connects once per process to a loopback TCP port named in an environment variable, and carries
 * length-prefixed frames both ways. Send writes whole frames under a mutex, from any thread. A
 * detached reader thread decodes incoming frames into a queue and posts a wake-up to a
 * message-only window. That window's procedure hands one frame per message to the receiver, on the
 * thread that created the window. The bridge is never freed, so the reader thread and the window
 * can always reach it.
 */
#include "engine/bridge.h"

#include <winsock2.h>
#include <ws2tcpip.h>

#include <cstdlib>
#include <iostream>
#include <thread>
#include <utility>

#include "engine/module_instance.h"

namespace flutter_standin {
namespace {

// Registered by StartDispatchWindow and used only for the message-only dispatch window.
constexpr wchar_t kDispatchClassName[] = L"OstrelStandinBridgeDispatch";
// Posted by the reader thread whenever it has queued a frame.
constexpr UINT kFramesQueued = WM_APP + 1;

// Loops because recv may return fewer bytes than asked for. Each call asks for at most 1 MiB so
// that the count fits in an int. Returns false when the peer closes (0) or on an error (negative),
// and the partly filled buffer is then abandoned.
bool ReceiveExactly(SOCKET socket, uint8_t* buffer, size_t size) {
  while (size > 0) {
    const int chunk = size > (1u << 20) ? (1 << 20) : static_cast<int>(size);
    const int got = recv(socket, reinterpret_cast<char*>(buffer), chunk, 0);
    if (got <= 0) return false;
    buffer += got;
    size -= static_cast<size_t>(got);
  }
  return true;
}

SOCKET ConnectToLoopback(unsigned short port) {
  WSADATA data;
  if (WSAStartup(MAKEWORD(2, 2), &data) != 0) return INVALID_SOCKET;
  const SOCKET s = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  if (s == INVALID_SOCKET) return INVALID_SOCKET;
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (connect(s, reinterpret_cast<const sockaddr*>(&address),
              sizeof(address)) != 0) {
    closesocket(s);
    return INVALID_SOCKET;
  }
  // Frames are small and a test waits for each one.
  const BOOL no_delay = TRUE;
  setsockopt(s, IPPROTO_TCP, TCP_NODELAY,
             reinterpret_cast<const char*>(&no_delay), sizeof(no_delay));
  return s;
}

}  // namespace

// The digit-count check stops at the sixth digit, so the value never exceeds 99999 before the
// range check. "8080" gives 8080. "0" and "65536" fail the range check, "123456" fails on its
// sixth digit, and "+1" or " 1" fail on a non-digit.
std::optional<unsigned short> ParsePort(const char* text) {
  if (text == nullptr || *text == '\0') return std::nullopt;
  unsigned long value = 0;
  for (const char* c = text; *c != '\0'; ++c) {
    if (*c < '0' || *c > '9' || c - text >= 5) return std::nullopt;
    value = value * 10 + static_cast<unsigned long>(*c - '0');
  }
  if (value < 1 || value > 65535) return std::nullopt;
  return static_cast<unsigned short>(value);
}

// The first call runs Connect. A null result is kept as well, so a failed connection is never
// retried in this process.
Bridge* Bridge::ForProcess() {
  // Never destroyed: the process's end closes the socket, and the reader
  // thread must not outlive the object it reads into.
  static Bridge* const bridge = Connect();
  return bridge;
}

// An unset variable yields null without a message. A set but unusable value, or an unreachable
// port, is reported on standard error.
Bridge* Bridge::Connect() {
  const char* text = std::getenv(kDartSidePortVariable);
  if (text == nullptr) return nullptr;
  const std::optional<unsigned short> port = ParsePort(text);
  if (!port) {
    std::cerr << "Flutter stand-in: " << kDartSidePortVariable << "=\"" << text
              << "\" is not a port number (1 to 65535); no Dart side."
              << std::endl;
    return nullptr;
  }
  const SOCKET s = ConnectToLoopback(*port);
  if (s == INVALID_SOCKET) {
    std::cerr << "Flutter stand-in: cannot reach the Dart side at 127.0.0.1:"
              << *port << "." << std::endl;
    return nullptr;
  }
  Bridge* bridge = new Bridge(s);
  // The window must exist before the reader thread starts, because ReadLoop posts its wake-ups to
  // it.
  if (!bridge->StartDispatchWindow()) {
    std::cerr << "Flutter stand-in: no dispatch window; no Dart side."
              << std::endl;
    closesocket(s);
    delete bridge;
    return nullptr;
  }
  // Detached and never joined; it ends when a read fails or a bad frame shuts down the receive
  // side.
  std::thread([bridge] { bridge->ReadLoop(); }).detach();
  return bridge;
}

Bridge::Bridge(uintptr_t socket) : socket_(socket) {}

// With HWND_MESSAGE as parent, the window is message-only and never shown. Posted messages reach
// it through the queue of the thread that created it, which makes that thread the one that
// dispatches frames.
bool Bridge::StartDispatchWindow() {
  WNDCLASSW window_class{};
  window_class.lpfnWndProc = DispatchProc;
  window_class.hInstance = ModuleInstance();
  window_class.lpszClassName = kDispatchClassName;
  RegisterClassW(&window_class);
  dispatch_window_ =
      CreateWindowExW(0, kDispatchClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE,
                      nullptr, ModuleInstance(), nullptr);
  if (dispatch_window_ == nullptr) return false;
  // Stores this so that the static DispatchProc can find the bridge. It is set before any wake-up
  // can arrive, since the reader thread starts only afterwards.
  SetWindowLongPtrW(dispatch_window_, GWLP_USERDATA,
                    reinterpret_cast<LONG_PTR>(this));
  return true;
}

void Bridge::Send(const Frame& frame) {
  // Encoded outside the lock to keep it short. The lock keeps frames sent from different threads
  // from interleaving on the stream.
  const std::string bytes = EncodeFrame(frame);
  std::lock_guard<std::mutex> lock(write_mutex_);
  // Once a write has failed, every later frame is dropped without trying the socket.
  if (broken_) return;
  size_t at = 0;
  while (at < bytes.size()) {
    // send may write only part of the frame, so the loop resumes from at.
    const int sent = send(socket_, bytes.data() + at,
                          static_cast<int>(bytes.size() - at), 0);
    if (sent <= 0) {
      broken_ = true;
      return;
    }
    at += static_cast<size_t>(sent);
  }
}

void Bridge::Observe(const std::string& name,
                     std::vector<std::string> details) {
  // The name becomes the first field. For example, Observe("view_created", {"800", "600",
  // "child"}) sends fields [view_created, 800, 600, child].
  details.insert(details.begin(), name);
  Send(Frame{FrameKind::kObservation, std::move(details)});
}

void Bridge::ReadLoop() {
  for (;;) {
    uint8_t prefix[4];
    if (!ReceiveExactly(socket_, prefix, sizeof(prefix))) return;
    const uint32_t length = ReadU32(prefix);
    // A body of 0 cannot hold its kind byte. A length above kMaxFrameBody is refused before
    // anything is allocated.
    if (length == 0 || length > kMaxFrameBody) {
      std::cerr << "Flutter stand-in: bad frame length " << length
                << " from the Dart side; bridge closed." << std::endl;
      // Closes only the receiving side, so Send can still report observations to the driver.
      shutdown(socket_, SD_RECEIVE);
      return;
    }
    std::string body(length, '\0');
    if (!ReceiveExactly(socket_, reinterpret_cast<uint8_t*>(body.data()),
                        length)) {
      return;
    }
    std::optional<Frame> frame = DecodeFrameBody(
        reinterpret_cast<const uint8_t*>(body.data()), body.size());
    if (!frame) {
      std::cerr << "Flutter stand-in: malformed frame from the Dart side; "
                   "bridge closed."
                << std::endl;
      shutdown(socket_, SD_RECEIVE);
      return;
    }
    {
      // Shared with DispatchQueued, which pops on the window's thread.
      std::lock_guard<std::mutex> lock(queue_mutex_);
      queue_.push_back(std::move(*frame));
    }
    // Should this post fail (a full message queue), the frame waits for the
    // wake-up of the next one.
    PostMessageW(dispatch_window_, kFramesQueued, 0, 0);
  }
}

void Bridge::DispatchQueued() {
  // One frame per turn of the message loop: a window message that one frame
  // posts (a command's) is then handled before the next frame.
  Frame frame{FrameKind::kObservation, {}};
  {
    // The lock is held only for the pop. The receiver runs outside it, so the reader thread can
    // keep queuing meanwhile.
    std::lock_guard<std::mutex> lock(queue_mutex_);
    if (queue_.empty()) return;
    frame = std::move(queue_.front());
    queue_.pop_front();
    // Reposts while frames remain. Each turn then handles one frame, and a backlog whose own
    // wake-ups were lost still drains.
    if (!queue_.empty()) PostMessageW(dispatch_window_, kFramesQueued, 0, 0);
  }
  if (receiver_ != nullptr) {
    receiver_->OnBridgeFrame(frame);
  } else if (frame.kind == FrameKind::kDeliver && !frame.fields.empty()) {
    // A delivery with no receiver is answered right away. The reply echoes the delivery's first
    // field, with status no_engine and an empty third field. Other frame kinds are dropped.
    Send(Frame{FrameKind::kReply, {frame.fields[0], kReplyNoEngine, ""}});
  }
}

LRESULT CALLBACK Bridge::DispatchProc(HWND window, UINT message, WPARAM wparam,
                                      LPARAM lparam) {
  if (message == kFramesQueued) {
    auto* bridge =
        reinterpret_cast<Bridge*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    // A window whose user data is not yet set ignores the wake-up.
    if (bridge != nullptr) bridge->DispatchQueued();
    return 0;
  }
  return DefWindowProcW(window, message, wparam, lparam);
}

}  // namespace flutter_standin
