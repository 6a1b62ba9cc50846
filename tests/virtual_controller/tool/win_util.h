// Small helpers shared by the vhid.exe commands.
#ifndef TESTS_VIRTUAL_CONTROLLER_TOOL_WIN_UTIL_H_
#define TESTS_VIRTUAL_CONTROLLER_TOOL_WIN_UTIL_H_

#include <windows.h>

#include <functional>
#include <string>

namespace vhid {

// "<what>: error <code> (<system text>)"
std::string Win32Error(const std::string& what, DWORD code);

std::string Narrow(const std::wstring& text);
std::wstring Widen(const std::string& text);

// Polls `ready` every few milliseconds until it holds or `timeout_ms`
// passes; returns whether it held. Wine announces some things a moment
// before they are usable, so callers wait on the thing itself.
bool WaitUntil(const std::function<bool()>& ready, DWORD timeout_ms);

// Sets or resets the manual-reset event `name`, made if it does not exist.
bool SetNamedEvent(const wchar_t* name, bool set, std::string* error);
// Whether the event `name` is set; false when it does not exist.
bool IsNamedEventSet(const wchar_t* name, bool* set, std::string* error);

// Closes a handle on scope exit.
class ScopedHandle {
 public:
  explicit ScopedHandle(HANDLE handle = INVALID_HANDLE_VALUE)
      : handle_(handle) {}
  ~ScopedHandle() { Reset(INVALID_HANDLE_VALUE); }
  ScopedHandle(const ScopedHandle&) = delete;
  ScopedHandle& operator=(const ScopedHandle&) = delete;
  ScopedHandle(ScopedHandle&& other) noexcept : handle_(other.Release()) {}
  ScopedHandle& operator=(ScopedHandle&& other) noexcept {
    Reset(other.Release());
    return *this;
  }

  bool valid() const {
    return handle_ != INVALID_HANDLE_VALUE && handle_ != nullptr;
  }
  HANDLE get() const { return handle_; }
  HANDLE Release() {
    HANDLE handle = handle_;
    handle_ = INVALID_HANDLE_VALUE;
    return handle;
  }
  void Reset(HANDLE handle) {
    if (valid()) CloseHandle(handle_);
    handle_ = handle;
  }

 private:
  HANDLE handle_;
};

}  // namespace vhid

#endif  // TESTS_VIRTUAL_CONTROLLER_TOOL_WIN_UTIL_H_
