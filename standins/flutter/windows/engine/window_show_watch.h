// Tells the Dart side whenever a top-level window of the calling thread is
// shown, so that a test can check when, and whether, the host's window
// appears: the embedding sees every message sent on that thread.
#ifndef STANDINS_FLUTTER_WINDOWS_ENGINE_WINDOW_SHOW_WATCH_H_
#define STANDINS_FLUTTER_WINDOWS_ENGINE_WINDOW_SHOW_WATCH_H_

#include "engine/bridge.h"

namespace flutter_standin {

// Observation "window_shown" with the window's title (UTF-8). Watches the
// calling thread; only the first call in a process has an effect.
void WatchTopLevelWindowsShown(Bridge* bridge);

}  // namespace flutter_standin

#endif  // STANDINS_FLUTTER_WINDOWS_ENGINE_WINDOW_SHOW_WATCH_H_
