// A view controller: an engine, its view, and what the top-level window hook
// consumes.
#ifndef STANDINS_FLUTTER_WINDOWS_ENGINE_VIEW_CONTROLLER_H_
#define STANDINS_FLUTTER_WINDOWS_ENGINE_VIEW_CONTROLLER_H_

#include <flutter_windows.h>

#include <map>
#include <memory>

#include "engine/engine.h"
#include "engine/view.h"

struct FlutterDesktopViewController {
  // The view goes first: its frames call into the engine. The engine is
  // retired, not freed: its handle stays a tombstone.
  ~FlutterDesktopViewController() {
    if (engine != nullptr) engine->AttachView(nullptr);
    view.reset();
    if (engine != nullptr) engine->Retire();
  }

  FlutterDesktopEngine* engine = nullptr;
  std::unique_ptr<FlutterDesktopView> view;
  std::map<UINT, LRESULT> consumed_messages;
};

#endif  // STANDINS_FLUTTER_WINDOWS_ENGINE_VIEW_CONTROLLER_H_
