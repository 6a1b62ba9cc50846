// The view: a child window in which the engine draws its frames. With no Dart
// VM to draw for, a frame shows a frame counter and the latest events that
// the host sent, so that a person running the program sees the controller
// path working.
#ifndef STANDINS_FLUTTER_WINDOWS_ENGINE_VIEW_H_
#define STANDINS_FLUTTER_WINDOWS_ENGINE_VIEW_H_

#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

namespace flutter_standin {

class ViewObserver {
 public:
  virtual ~ViewObserver() = default;
  // A frame has been drawn, on the window's thread. Frames are numbered from
  // 1.
  virtual void OnFrameDrawn(int frame_number) = 0;
  // A frame lists |line| for the first time.
  virtual void OnEventListed(const std::string& line) = 0;
};

// How many of the latest events a frame lists.
inline constexpr size_t kListedEvents = 14;

}  // namespace flutter_standin

struct FlutterDesktopView {
 public:
  // Null when the windows cannot be made. The window starts as the child of a
  // hidden window of its own until the host gives it a parent.
  static std::unique_ptr<FlutterDesktopView> Create(
      int width, int height, flutter_standin::ViewObserver* observer);

  // The view that owns |window|, or null for any other window.
  static FlutterDesktopView* FromWindow(HWND window);

  ~FlutterDesktopView();

  FlutterDesktopView(const FlutterDesktopView&) = delete;
  FlutterDesktopView& operator=(const FlutterDesktopView&) = delete;

  HWND window() const { return window_; }

  // Asks for a frame soon, from the message loop.
  void ForceRedraw();

  // Kept as bytes and described when a frame is drawn, so that sending stays
  // cheap for the host.
  void AddHostMessage(const uint8_t* data, size_t size);
  // The connected controllers, listed above the events.
  void SetControllers(const std::vector<std::string>& lines);

  int frames_drawn() const { return frames_drawn_; }

  // Whoever created the view, for lookups from its window.
  void set_owner(void* owner) { owner_ = owner; }
  void* owner() const { return owner_; }

 private:
  explicit FlutterDesktopView(flutter_standin::ViewObserver* observer);

  // Frames are drawn off screen whether or not the window is visible: the
  // host shows its window only after the first frame.
  void DrawFrame();
  void ListNewMessages();
  void EnsureBuffer(int width, int height);
  void ReleaseBuffer();
  void Paint();

  // The view's window class, registered once per process.
  static ATOM ViewClass();
  static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wparam,
                                     LPARAM lparam);

  flutter_standin::ViewObserver* observer_;
  void* owner_ = nullptr;
  HWND parking_window_ = nullptr;
  HWND window_ = nullptr;

  HDC buffer_dc_ = nullptr;
  HBITMAP buffer_bitmap_ = nullptr;
  HGDIOBJ previous_bitmap_ = nullptr;
  int buffer_width_ = 0;
  int buffer_height_ = 0;
  HFONT title_font_ = nullptr;
  HFONT text_font_ = nullptr;

  std::vector<std::wstring> controllers_;
  // Newest first.
  std::deque<std::wstring> lines_;
  // Oldest first; messages that no frame has listed yet.
  std::deque<std::string> unlisted_;
  long long messages_seen_ = 0;
  int frames_drawn_ = 0;
};

#endif  // STANDINS_FLUTTER_WINDOWS_ENGINE_VIEW_H_
