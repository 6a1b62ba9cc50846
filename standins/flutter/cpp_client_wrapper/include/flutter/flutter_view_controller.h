// Owns an engine and the view it draws in.
#ifndef FLUTTER_FLUTTER_VIEW_CONTROLLER_H_
#define FLUTTER_FLUTTER_VIEW_CONTROLLER_H_

#include <flutter_windows.h>

#include <memory>
#include <optional>

#include "dart_project.h"
#include "flutter_engine.h"
#include "flutter_view.h"

namespace flutter {

class FlutterViewController {
 public:
  // Creates the engine on |project|, starts it and makes a view of the given
  // size. When the embedding refuses, writes "Failed to create view
  // controller." to standard error and has no view.
  explicit FlutterViewController(int width, int height,
                                 const DartProject& project);
  virtual ~FlutterViewController();

  FlutterViewController(FlutterViewController const&) = delete;
  FlutterViewController& operator=(FlutterViewController const&) = delete;

  // Non-null also when creation failed; its engine has then been destroyed
  // already, and no call may go through it.
  FlutterEngine* engine() const { return engine_.get(); }
  // Null when creation failed.
  FlutterView* view() const { return view_.get(); }

  // Both pass the controller to the embedding also when creation failed,
  // which then gets a null one: call neither on a failed controller.
  void ForceRedraw();

  // A value when the embedding consumed the message; the window procedure then
  // returns it and does nothing else with the message.
  std::optional<LRESULT> HandleTopLevelWindowProc(HWND hwnd, UINT message,
                                                  WPARAM wparam, LPARAM lparam);

 private:
  FlutterDesktopViewControllerRef controller_ = nullptr;
  std::unique_ptr<FlutterEngine> engine_;
  std::unique_ptr<FlutterView> view_;
};

}  // namespace flutter

#endif  // FLUTTER_FLUTTER_VIEW_CONTROLLER_H_
