// The application's top-level window: a borderless popup over a whole monitor
// that hosts one child content window and follows the user's light or dark
// application theme.
#ifndef SHELL_WIN32_WINDOW_H_
#define SHELL_WIN32_WINDOW_H_

#include <windows.h>

#include <cstdint>
#include <string>

class Win32Window {
 public:
  struct Point {
    Point(int32_t x_coordinate, int32_t y_coordinate)
        : x(x_coordinate), y(y_coordinate) {}
    int32_t x;
    int32_t y;
  };

  struct Size {
    Size(int32_t width_pixels, int32_t height_pixels)
        : width(width_pixels), height(height_pixels) {}
    int32_t width;
    int32_t height;
  };

  Win32Window();
  virtual ~Win32Window();

  // The native window holds this object's address.
  Win32Window(const Win32Window&) = delete;
  Win32Window& operator=(const Win32Window&) = delete;

  // Creates the native window, hidden, over the full rectangle of the monitor
  // nearest `origin`; `size` is not used. A window that this object already
  // holds is destroyed first. False when there is no monitor information, no
  // native window, or OnCreate fails.
  bool Create(const std::wstring& title, const Point& origin, const Size& size);

  // Always true.
  bool Show();

  // Runs OnDestroy, destroys the native window, and unregisters the window
  // class once no Win32Window object is left.
  void Destroy();

  // Makes `content` the child that fills the client area and has the focus.
  // The content stays owned by the caller.
  void SetContent(HWND content);

  RECT ClientBounds();

  // Null before Create and after the window was destroyed.
  HWND WindowHandle();

  // Posts the quit message, ending the thread's message loop, when the window
  // is destroyed.
  void SetQuitOnClose(bool quit_on_close);

 protected:
  // Handles one message of the native window. An override hands every
  // message that it does not consume to this one and returns its result.
  virtual LRESULT HandleMessage(HWND window, UINT message, WPARAM wparam,
                                LPARAM lparam) noexcept;

  // Runs at the end of Create, once the native window exists; its result is
  // Create's. The base has nothing to do and returns true.
  virtual bool OnCreate();

  // Runs from Destroy and when the native window is destroyed. The base does
  // nothing.
  virtual void OnDestroy();

 private:
  static LRESULT CALLBACK WndProc(HWND window, UINT message, WPARAM wparam,
                                  LPARAM lparam) noexcept;

  // Sets the window's dark-mode attribute from the user's app theme; leaves
  // it alone when the preference cannot be read.
  static void ApplySystemTheme(HWND window);

  bool quit_on_close_ = false;
  HWND window_handle_ = nullptr;
  HWND child_content_ = nullptr;
};

#endif  // SHELL_WIN32_WINDOW_H_
