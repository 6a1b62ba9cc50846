/*
 * Turns Win32 error codes into text, converts between UTF-16 and UTF-8, polls a condition against
 * a deadline, and sets or reads named manual-reset events. Win32Error uses Narrow for the system
 * text, and the event helpers report failures through Win32Error while ScopedHandle closes the
 * event handle on return.
 */
#include "win_util.h"

namespace vhid {

std::string Win32Error(const std::string& what, DWORD code) {
  wchar_t* text = nullptr;
  const DWORD length = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
          FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, code, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  // The code is always in the message, so a failed FormatMessageW still yields e.g. "open event X:
  // error 5".
  std::string message = what + ": error " + std::to_string(code);
  if (length > 0 && text != nullptr) {
    std::wstring system_text(text, length);
    // Trims the system text's trailing line break, blanks and period: "Access is denied.\r\n"
    // becomes "Access is denied".
    while (!system_text.empty() &&
           (system_text.back() == L'\n' || system_text.back() == L'\r' ||
            system_text.back() == L' ' || system_text.back() == L'.')) {
      system_text.pop_back();
    }
    message += " (" + Narrow(system_text) + ")";
  }
  // FORMAT_MESSAGE_ALLOCATE_BUFFER makes the system allocate the text, which LocalFree releases.
  if (text != nullptr) LocalFree(text);
  return message;
}

std::string Narrow(const std::wstring& text) {
  if (text.empty()) return std::string();
  // The first call, without a buffer, returns the byte count; the second fills a string of exactly
  // that size.
  const int size = WideCharToMultiByte(CP_UTF8, 0, text.data(),
                                       static_cast<int>(text.size()), nullptr,
                                       0, nullptr, nullptr);
  std::string result(static_cast<std::size_t>(size), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()),
                      &result[0], size, nullptr, nullptr);
  return result;
}

std::wstring Widen(const std::string& text) {
  if (text.empty()) return std::wstring();
  const int size = MultiByteToWideChar(
      CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::wstring result(static_cast<std::size_t>(size), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()),
                      &result[0], size);
  return result;
}

bool WaitUntil(const std::function<bool()>& ready, DWORD timeout_ms) {
  const ULONGLONG deadline = GetTickCount64() + timeout_ms;
  for (;;) {
    // The condition is checked before the deadline, so a timeout of 0 still tests it once.
    if (ready()) return true;
    if (GetTickCount64() >= deadline) return false;
    Sleep(10);
  }
}

bool SetNamedEvent(const wchar_t* name, bool set, std::string* error) {
  // CreateEventW opens an existing event of that name, and as a manual-reset event it stays set
  // until reset.
  ScopedHandle event(CreateEventW(nullptr, TRUE, FALSE, name));
  if (!event.valid()) {
    *error = Win32Error("create event " + Narrow(name), GetLastError());
    return false;
  }
  if (!(set ? SetEvent(event.get()) : ResetEvent(event.get()))) {
    *error = Win32Error("set event " + Narrow(name), GetLastError());
    return false;
  }
  return true;
}

bool IsNamedEventSet(const wchar_t* name, bool* set, std::string* error) {
  ScopedHandle event(OpenEventW(SYNCHRONIZE, FALSE, name));
  if (!event.valid()) {
    const DWORD code = GetLastError();
    // Only a missing event reads as not set; any other open failure is an error.
    if (code != ERROR_FILE_NOT_FOUND) {
      *error = Win32Error("open event " + Narrow(name), code);
      return false;
    }
    *set = false;
    return true;
  }
  *set = WaitForSingleObject(event.get(), 0) == WAIT_OBJECT_0;
  return true;
}

}  // namespace vhid
