// C interface of the Windows embedding: engine, view controller and view.
#ifndef FLUTTER_WINDOWS_H_
#define FLUTTER_WINDOWS_H_

#include <stdbool.h>
#include <stddef.h>
#include <stdint.h>
#include <windows.h>

#include "flutter_export.h"
#include "flutter_messenger.h"
#include "flutter_plugin_registrar.h"

#if defined(__cplusplus)
extern "C" {
#endif

typedef struct FlutterDesktopViewControllerState*
    FlutterDesktopViewControllerRef;
typedef struct FlutterDesktopView* FlutterDesktopViewRef;
typedef struct FlutterDesktopEngine* FlutterDesktopEngineRef;

typedef enum {
  NoPreference = 0,
  LowPowerPreference = 1,
} FlutterDesktopGpuPreference;

typedef enum {
  DefaultPolicy = 0,
  RunOnPlatformThread = 1,
  RunOnSeparateThread = 2,
} FlutterDesktopUIThreadPolicy;

typedef struct {
  // Relative paths are taken from the folder of the running executable,
  // never from the current directory.
  const wchar_t* assets_path;
  const wchar_t* icu_data_path;
  const wchar_t* aot_library_path;
  // Null or empty for the default entry point.
  const char* dart_entrypoint;
  int dart_entrypoint_argc;
  // UTF-8; null when there are none.
  const char** dart_entrypoint_argv;
  FlutterDesktopGpuPreference gpu_preference;
  FlutterDesktopUIThreadPolicy ui_thread_policy;
  // A third setting that newer embeddings carry; passed through unread.
  int32_t reserved_setting;
} FlutterDesktopEngineProperties;

typedef void (*VoidCallback)(void* user_data);

// ---- View controller -------------------------------------------------------

// Takes ownership of |engine|, also when it fails, and runs it. Returns null
// when the engine cannot start (for instance when the project's files are
// missing) or the view cannot be made.
FLUTTER_EXPORT FlutterDesktopViewControllerRef
FlutterDesktopViewControllerCreate(int width, int height,
                                   FlutterDesktopEngineRef engine);

// Ends the view and the engine.
FLUTTER_EXPORT void FlutterDesktopViewControllerDestroy(
    FlutterDesktopViewControllerRef controller);

FLUTTER_EXPORT FlutterDesktopEngineRef FlutterDesktopViewControllerGetEngine(
    FlutterDesktopViewControllerRef controller);

FLUTTER_EXPORT FlutterDesktopViewRef
FlutterDesktopViewControllerGetView(FlutterDesktopViewControllerRef controller);

FLUTTER_EXPORT void FlutterDesktopViewControllerForceRedraw(
    FlutterDesktopViewControllerRef controller);

// Offers a message of the top-level window to the embedding. Returns true
// when the embedding consumed it; |result| then holds the value to return.
FLUTTER_EXPORT bool FlutterDesktopViewControllerHandleTopLevelWindowProc(
    FlutterDesktopViewControllerRef controller, HWND hwnd, UINT message,
    WPARAM wparam, LPARAM lparam, LRESULT* result);

// ---- Engine ----------------------------------------------------------------

// The caller owns the result until it hands it to a view controller.
FLUTTER_EXPORT FlutterDesktopEngineRef FlutterDesktopEngineCreate(
    const FlutterDesktopEngineProperties* engine_properties);

// Destroys an engine that no view controller owns. Returns false for null.
FLUTTER_EXPORT bool FlutterDesktopEngineDestroy(FlutterDesktopEngineRef engine);

// Starts the engine without a view; false when its files are unusable.
FLUTTER_EXPORT bool FlutterDesktopEngineRun(FlutterDesktopEngineRef engine,
                                            const char* entry_point);

FLUTTER_EXPORT void FlutterDesktopEngineReloadSystemFonts(
    FlutterDesktopEngineRef engine);

// Same name, same registrar, for the engine's life.
FLUTTER_EXPORT FlutterDesktopPluginRegistrarRef
FlutterDesktopEngineGetPluginRegistrar(FlutterDesktopEngineRef engine,
                                       const char* plugin_name);

FLUTTER_EXPORT FlutterDesktopMessengerRef
FlutterDesktopEngineGetMessenger(FlutterDesktopEngineRef engine);

// |callback| runs once, on the window's thread, after the next frame has been
// drawn; then the engine drops it. A later call replaces a pending one.
FLUTTER_EXPORT void FlutterDesktopEngineSetNextFrameCallback(
    FlutterDesktopEngineRef engine, VoidCallback callback, void* user_data);

// ---- View ------------------------------------------------------------------

FLUTTER_EXPORT HWND FlutterDesktopViewGetHWND(FlutterDesktopViewRef view);

// ---- Process ---------------------------------------------------------------

// Reopens the embedding's standard output streams, for a console that was
// opened after start-up.
FLUTTER_EXPORT void FlutterDesktopResyncOutputStreams();

#if defined(__cplusplus)
}  // extern "C"
#endif

#endif  // FLUTTER_WINDOWS_H_
