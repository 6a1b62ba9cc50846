#include <flutter/flutter_view_controller.h>

#include <iostream>

namespace flutter {

FlutterViewController::FlutterViewController(int width, int height,
                                             const DartProject& project) {
  engine_ = std::make_unique<FlutterEngine>(project);
  controller_ = FlutterDesktopViewControllerCreate(width, height,
                                                   engine_->RelinquishEngine());
  if (controller_ == nullptr) {
    // As with the SDK: the embedding has destroyed the engine it was handed,
    // yet engine() stays non-null, holding that handle. A call through it
    // reaches the embedding's tombstone and ends the process.
    std::cerr << "Failed to create view controller." << std::endl;
    return;
  }
  view_ = std::make_unique<FlutterView>(
      FlutterDesktopViewControllerGetView(controller_));
}

FlutterViewController::~FlutterViewController() {
  if (controller_ != nullptr) {
    FlutterDesktopViewControllerDestroy(controller_);
  }
}

// Also when creation failed: the embedding then gets a null controller, as
// from the SDK's wrapper.
void FlutterViewController::ForceRedraw() {
  FlutterDesktopViewControllerForceRedraw(controller_);
}

std::optional<LRESULT> FlutterViewController::HandleTopLevelWindowProc(
    HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  LRESULT result = 0;
  const bool handled = FlutterDesktopViewControllerHandleTopLevelWindowProc(
      controller_, hwnd, message, wparam, lparam, &result);
  return handled ? std::optional<LRESULT>(result) : std::nullopt;
}

}  // namespace flutter
