#include "shell/win32_window.h"

#include <dwmapi.h>

namespace {

constexpr wchar_t kWindowClassName[] = L"FLUTTER_RUNNER_WIN32_WINDOW";
constexpr int kIconResourceId = 101;

constexpr wchar_t kThemeKey[] =
    L"Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize";
constexpr wchar_t kThemeValue[] = L"AppsUseLightTheme";
// DWMWA_USE_IMMERSIVE_DARK_MODE; older SDK headers do not name it.
constexpr DWORD kDwmUseImmersiveDarkMode = 20;

// Shared by all Win32Window objects, which live on the one UI thread. The
// class stays registered while any object exists, so that a window can be
// recreated without registering it again, and is unregistered with the last
// object so that nothing of ours is left behind in the process.
int32_t g_live_window_count = 0;
bool g_window_class_registered = false;

void RegisterWindowClass(WNDPROC window_procedure) {
  if (g_window_class_registered) return;
  WNDCLASSW window_class{};
  window_class.style = CS_HREDRAW | CS_VREDRAW;
  window_class.lpfnWndProc = window_procedure;
  window_class.hInstance = ::GetModuleHandleW(nullptr);
  window_class.hIcon =
      ::LoadIconW(window_class.hInstance, MAKEINTRESOURCEW(kIconResourceId));
  window_class.hCursor = ::LoadCursorW(nullptr, IDC_ARROW);
  window_class.lpszClassName = kWindowClassName;
  ::RegisterClassW(&window_class);
  g_window_class_registered = true;
}

void UnregisterWindowClassIfUnused() {
  if (g_live_window_count != 0) return;
  ::UnregisterClassW(kWindowClassName, nullptr);
  g_window_class_registered = false;
}

// Scales the non-client area with the monitor's DPI where the system offers
// it. Looked up at run time: systems before Windows 10 1607 lack it.
void EnableNonClientDpiScalingIfPresent(HWND window) {
  HMODULE user32 = ::LoadLibraryA("User32.dll");
  if (user32 == nullptr) return;
  using EnableNonClientDpiScalingFunction = BOOL(WINAPI*)(HWND);
  const auto enable = reinterpret_cast<EnableNonClientDpiScalingFunction>(
      reinterpret_cast<void (*)()>(
          ::GetProcAddress(user32, "EnableNonClientDpiScaling")));
  if (enable != nullptr) enable(window);
  ::FreeLibrary(user32);
}

}  // namespace

Win32Window::Win32Window() { ++g_live_window_count; }

Win32Window::~Win32Window() {
  // Counted out first, so that the Destroy below unregisters the class when
  // this is the last object.
  --g_live_window_count;
  Destroy();
}

bool Win32Window::Create(const std::wstring& title, const Point& origin,
                         const Size& /*size*/) {
  Destroy();

  RegisterWindowClass(WndProc);

  // The origin only picks the monitor; the window covers all of it,
  // including the area a taskbar would take.
  const POINT point{origin.x, origin.y};
  HMONITOR monitor = ::MonitorFromPoint(point, MONITOR_DEFAULTTONEAREST);
  MONITORINFO monitor_info{};
  monitor_info.cbSize = sizeof(monitor_info);
  if (::GetMonitorInfoW(monitor, &monitor_info) == 0) return false;
  const RECT& area = monitor_info.rcMonitor;
  const int x = area.left;
  const int y = area.top;
  const int width = area.right - area.left;
  const int height = area.bottom - area.top;

  // The handle is stored by WndProc at WM_NCCREATE, before any other message
  // of ours arrives.
  HWND window = ::CreateWindowExW(0, kWindowClassName, title.c_str(), WS_POPUP,
                                  x, y, width, height, nullptr, nullptr,
                                  ::GetModuleHandleW(nullptr), this);
  if (window == nullptr) return false;

  // Top of the Z order, still hidden, and without taking the activation from
  // whatever the user is working in.
  ::SetWindowPos(window, HWND_TOP, x, y, width, height, SWP_NOACTIVATE);
  ApplySystemTheme(window);
  return OnCreate();
}

bool Win32Window::Show() {
  ::ShowWindow(window_handle_, SW_SHOW);
  return true;
}

void Win32Window::Destroy() {
  OnDestroy();
  if (window_handle_ != nullptr) {
    ::DestroyWindow(window_handle_);
    window_handle_ = nullptr;
  }
  UnregisterWindowClassIfUnused();
}

void Win32Window::SetContent(HWND content) {
  child_content_ = content;
  ::SetParent(content, window_handle_);
  const RECT frame = ClientBounds();
  ::MoveWindow(content, frame.left, frame.top, frame.right - frame.left,
               frame.bottom - frame.top, TRUE);
  ::SetFocus(child_content_);
}

RECT Win32Window::ClientBounds() {
  RECT frame{};
  ::GetClientRect(window_handle_, &frame);
  return frame;
}

HWND Win32Window::WindowHandle() { return window_handle_; }

void Win32Window::SetQuitOnClose(bool quit_on_close) {
  quit_on_close_ = quit_on_close;
}

bool Win32Window::OnCreate() { return true; }

void Win32Window::OnDestroy() {}

LRESULT CALLBACK Win32Window::WndProc(HWND window, UINT message, WPARAM wparam,
                                      LPARAM lparam) noexcept {
  if (message == WM_NCCREATE) {
    const auto* create_struct = reinterpret_cast<const CREATESTRUCTW*>(lparam);
    auto* self = static_cast<Win32Window*>(create_struct->lpCreateParams);
    ::SetWindowLongPtrW(window, GWLP_USERDATA,
                        reinterpret_cast<LONG_PTR>(self));
    EnableNonClientDpiScalingIfPresent(window);
    // Null only for a window of our class that Create did not make.
    if (self != nullptr) self->window_handle_ = window;
    return ::DefWindowProcW(window, message, wparam, lparam);
  }
  // Messages sent before WM_NCCREATE (WM_GETMINMAXINFO) find no object yet.
  auto* self = reinterpret_cast<Win32Window*>(
      ::GetWindowLongPtrW(window, GWLP_USERDATA));
  if (self != nullptr) {
    return self->HandleMessage(window, message, wparam, lparam);
  }
  return ::DefWindowProcW(window, message, wparam, lparam);
}

LRESULT Win32Window::HandleMessage(HWND window, UINT message, WPARAM wparam,
                                   LPARAM lparam) noexcept {
  switch (message) {
    case WM_DESTROY:
      // Cleared first: the OnDestroy that Destroy runs must not try to
      // destroy a window that is already going away.
      window_handle_ = nullptr;
      Destroy();
      if (quit_on_close_) ::PostQuitMessage(0);
      return 0;

    case WM_DPICHANGED: {
      // Windows passes the suggested rectangle; a sender that passes none
      // gets nothing moved rather than a crash.
      const auto* suggested = reinterpret_cast<const RECT*>(lparam);
      if (suggested != nullptr) {
        ::SetWindowPos(window, nullptr, suggested->left, suggested->top,
                       suggested->right - suggested->left,
                       suggested->bottom - suggested->top,
                       SWP_NOZORDER | SWP_NOACTIVATE);
      }
      return 0;
    }

    case WM_SIZE: {
      const RECT frame = ClientBounds();
      if (child_content_ != nullptr) {
        ::MoveWindow(child_content_, frame.left, frame.top,
                     frame.right - frame.left, frame.bottom - frame.top, TRUE);
      }
      return 0;
    }

    case WM_ACTIVATE:
      // Deactivation too: the content keeps the focus for when the window
      // comes back.
      if (child_content_ != nullptr) ::SetFocus(child_content_);
      return 0;

    case WM_DWMCOLORIZATIONCOLORCHANGED:
      ApplySystemTheme(window);
      return 0;
  }
  return ::DefWindowProcW(window_handle_, message, wparam, lparam);
}

void Win32Window::ApplySystemTheme(HWND window) {
  DWORD light_theme = 0;
  DWORD size = sizeof(light_theme);
  if (::RegGetValueW(HKEY_CURRENT_USER, kThemeKey, kThemeValue,
                     RRF_RT_REG_DWORD, nullptr, &light_theme,
                     &size) != ERROR_SUCCESS) {
    return;
  }
  const BOOL dark = light_theme == 0 ? TRUE : FALSE;
  ::DwmSetWindowAttribute(window, kDwmUseImmersiveDarkMode, &dark,
                          sizeof(dark));
}
