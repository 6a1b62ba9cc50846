#include "engine/window_show_watch.h"

#include <string>

#include "engine/project_files.h"

namespace flutter_standin {
namespace {

// A hook procedure gets no context of its own; one watch per process.
Bridge* watch_bridge = nullptr;
HHOOK watch_hook = nullptr;

LRESULT CALLBACK OnSentMessage(int code, WPARAM wparam, LPARAM lparam) {
  if (code == HC_ACTION && watch_bridge != nullptr) {
    const auto* sent = reinterpret_cast<const CWPSTRUCT*>(lparam);
    // Every way of showing a window (ShowWindow, SetWindowPos, WS_VISIBLE at
    // creation) ends in this notification with the show flag.
    if (sent->message == WM_WINDOWPOSCHANGED) {
      const auto* position = reinterpret_cast<const WINDOWPOS*>(sent->lParam);
      const LONG_PTR style = GetWindowLongPtrW(sent->hwnd, GWL_STYLE);
      if ((position->flags & SWP_SHOWWINDOW) != 0 && (style & WS_CHILD) == 0) {
        wchar_t title[256] = {};
        GetWindowTextW(sent->hwnd, title, 256);
        watch_bridge->Observe("window_shown", {ToUtf8(title)});
      }
    }
  }
  return CallNextHookEx(watch_hook, code, wparam, lparam);
}

}  // namespace

void WatchTopLevelWindowsShown(Bridge* bridge) {
  if (watch_hook != nullptr || bridge == nullptr) return;
  watch_bridge = bridge;
  watch_hook = SetWindowsHookExW(WH_CALLWNDPROC, OnSentMessage, nullptr,
                                 GetCurrentThreadId());
}

}  // namespace flutter_standin
