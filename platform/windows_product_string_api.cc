// The product-string seam bound to the HID class driver: an overlapped
// IOCTL_HID_GET_PRODUCT_STRING (the request behind HidD_GetProductString,
// which has no timeout) on a handle opened without read or write access, and
// a message-only window that carries wake-ups back to the window thread.
#include <windows.h>
// mingw's hidclass.h lacks C linkage guards.
extern "C" {
#include <hidclass.h>
}

#include <algorithm>
#include <cstring>
#include <utility>

#include "platform/product_string_api.h"

namespace {

static_assert(sizeof(wchar_t) == sizeof(char16_t), "UTF-16 wide characters");

// A device that answers at all answers within milliseconds; hubs and devices
// that do not answer are reported to hold the request for 5 to 15 s.
constexpr DWORD kAnswerTimeoutMs = 2000;
// How long a cancelled request may take to come back before its memory is
// given up for lost instead of being freed under the driver.
constexpr DWORD kCancelGraceMs = 1000;

// Everything the driver may still write to while the request is pending.
struct PendingRequest {
  HANDLE file = INVALID_HANDLE_VALUE;
  OVERLAPPED overlapped{};
  // One USB string descriptor holds at most 126 UTF-16 units.
  char16_t buffer[128] = {};

  ~PendingRequest() {
    if (overlapped.hEvent != nullptr) CloseHandle(overlapped.hEvent);
    if (file != INVALID_HANDLE_VALUE) CloseHandle(file);
  }
};

class WindowsProductStringQuery final : public ProductStringQuery {
 public:
  explicit WindowsProductStringQuery(std::u16string path)
      : path_(std::move(path)),
        cancel_(CreateEventW(nullptr, TRUE, FALSE, nullptr)) {}
  ~WindowsProductStringQuery() override {
    if (cancel_ != nullptr) CloseHandle(cancel_);
  }

  Outcome Run(char16_t* buffer, std::size_t units) override {
    if (cancel_ == nullptr) return Outcome::kFailed;
    if (Cancelled()) return Outcome::kCancelled;
    // Wine's device server holds CreateFileW, and even an overlapped
    // DeviceIoControl, until the driver's dispatch routine returns, so either
    // call can itself take as long as the device holds the request. The
    // bound therefore runs from here, over the whole request.
    const ULONGLONG started = GetTickCount64();
    auto request = std::make_unique<PendingRequest>();
    // No read or write access: the string needs none, and a game pad that
    // another program holds open for reading still answers.
    request->file = CreateFileW(reinterpret_cast<const wchar_t*>(path_.c_str()),
                                0, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                OPEN_EXISTING, FILE_FLAG_OVERLAPPED, nullptr);
    if (request->file == INVALID_HANDLE_VALUE) return Outcome::kFailed;
    if (Overdue(started)) return LateOutcome();
    request->overlapped.hEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    if (request->overlapped.hEvent == nullptr) return Outcome::kFailed;

    const std::size_t request_units =
        std::min(units, sizeof(request->buffer) / sizeof(char16_t));
    Outcome outcome = Outcome::kAnswered;
    if (!DeviceIoControl(request->file, IOCTL_HID_GET_PRODUCT_STRING, nullptr,
                         0, request->buffer,
                         static_cast<DWORD>(request_units * sizeof(char16_t)),
                         nullptr, &request->overlapped)) {
      if (GetLastError() != ERROR_IO_PENDING) return Outcome::kFailed;
      const HANDLE waits[] = {request->overlapped.hEvent, cancel_};
      const DWORD woken =
          WaitForMultipleObjects(2, waits, FALSE, RemainingMs(started));
      if (woken != WAIT_OBJECT_0) {
        outcome = woken == WAIT_OBJECT_0 + 1 ? Outcome::kCancelled
                                             : Outcome::kTimedOut;
        CancelIoEx(request->file, &request->overlapped);
        if (WaitForSingleObject(request->overlapped.hEvent, kCancelGraceMs) !=
            WAIT_OBJECT_0) {
          // The driver ignores the cancellation and may still write into the
          // request; leaking it is the only safe choice.
          request.release();
          return outcome;
        }
      }
    }
    DWORD transferred = 0;
    const BOOL answered = GetOverlappedResult(
        request->file, &request->overlapped, &transferred, FALSE);
    if (outcome != Outcome::kAnswered) return outcome;
    // Nobody waits for an answer past the bound, however it came.
    if (Overdue(started)) return LateOutcome();
    if (!answered) return Outcome::kFailed;
    const std::size_t copied =
        std::min<std::size_t>(transferred / sizeof(char16_t), request_units);
    std::fill(buffer, buffer + units, u'\0');
    std::memcpy(buffer, request->buffer, copied * sizeof(char16_t));
    return Outcome::kAnswered;
  }

  void Cancel() override {
    if (cancel_ != nullptr) SetEvent(cancel_);
  }

 private:
  bool Cancelled() const {
    return WaitForSingleObject(cancel_, 0) == WAIT_OBJECT_0;
  }
  // What a request that ended past the bound comes to.
  Outcome LateOutcome() const {
    return Cancelled() ? Outcome::kCancelled : Outcome::kTimedOut;
  }
  static bool Overdue(ULONGLONG started) {
    return GetTickCount64() - started > kAnswerTimeoutMs;
  }
  // What is left of the bound; 0 once it has passed.
  static DWORD RemainingMs(ULONGLONG started) {
    const ULONGLONG elapsed = GetTickCount64() - started;
    return elapsed >= kAnswerTimeoutMs
               ? 0
               : static_cast<DWORD>(kAnswerTimeoutMs - elapsed);
  }

  const std::u16string path_;
  const HANDLE cancel_;
};

constexpr wchar_t kWakerClassName[] = L"OstrelWindowThreadWaker";
constexpr UINT kWakeMessage = WM_APP + 1;

class MessageWindowWaker final : public WindowThreadWaker {
 public:
  explicit MessageWindowWaker(std::function<void()> on_wake)
      : on_wake_(std::move(on_wake)) {
    const HINSTANCE instance = GetModuleHandleW(nullptr);
    WNDCLASSEXW window_class{};
    window_class.cbSize = sizeof(window_class);
    window_class.lpfnWndProc = &MessageWindowWaker::WindowProc;
    window_class.hInstance = instance;
    window_class.lpszClassName = kWakerClassName;
    // Registered once per process; later registrations fail harmlessly.
    RegisterClassExW(&window_class);
    window_ = CreateWindowExW(0, kWakerClassName, L"", 0, 0, 0, 0, 0,
                              HWND_MESSAGE, nullptr, instance, this);
  }
  ~MessageWindowWaker() override {
    if (window_ != nullptr) DestroyWindow(window_);
  }

  void Wake() override {
    if (window_ != nullptr) PostMessageW(window_, kWakeMessage, 0, 0);
  }

 private:
  static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wparam,
                                     LPARAM lparam) {
    if (message == WM_NCCREATE) {
      const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lparam);
      SetWindowLongPtrW(window, GWLP_USERDATA,
                        reinterpret_cast<LONG_PTR>(create->lpCreateParams));
    } else if (message == kWakeMessage) {
      auto* waker = reinterpret_cast<MessageWindowWaker*>(
          GetWindowLongPtrW(window, GWLP_USERDATA));
      if (waker != nullptr && waker->window_ == window) waker->on_wake_();
      return 0;
    } else if (message == WM_NCDESTROY) {
      SetWindowLongPtrW(window, GWLP_USERDATA, 0);
    }
    return DefWindowProcW(window, message, wparam, lparam);
  }

  const std::function<void()> on_wake_;
  HWND window_ = nullptr;
};

class WindowsProductStringApi final : public ProductStringApi {
 public:
  std::unique_ptr<ProductStringQuery> NewQuery(
      const std::u16string& interface_path) override {
    return std::make_unique<WindowsProductStringQuery>(interface_path);
  }
  std::unique_ptr<WindowThreadWaker> NewWaker(
      std::function<void()> on_wake) override {
    return std::make_unique<MessageWindowWaker>(std::move(on_wake));
  }
};

}  // namespace

ProductStringApi& DefaultProductStringApi() {
  static WindowsProductStringApi api;
  return api;
}
