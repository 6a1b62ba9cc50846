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
#include "flutter_texture_registrar.h"

#if defined(__cplusplus)
extern "C" {
#endif

typedef struct FlutterDesktopViewController* FlutterDesktopViewControllerRef;
typedef struct FlutterDesktopView* FlutterDesktopViewRef;
typedef struct FlutterDesktopEngine* FlutterDesktopEngineRef;

// The implicit view, the one a view controller makes, is 0.
typedef int64_t FlutterDesktopViewId;

typedef enum {
  NoPreference = 0,
  LowPowerPreference = 1,
  HighPerformancePreference = 2,
} FlutterDesktopGpuPreference;

typedef enum {
  Default = 0,
  RunOnPlatformThread = 1,
  RunOnSeparateThread = 2,
} FlutterDesktopUIThreadPolicy;

typedef enum {
  DefaultAccessibilityMode = 0,
} FlutterDesktopAccessibilityMode;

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
  // Passed through unread.
  FlutterDesktopAccessibilityMode accessibility_mode;
} FlutterDesktopEngineProperties;

typedef void (*VoidCallback)(void* user_data);

// A top-level window message handler of a plugin; returns true when it
// consumed the message, with the value to return in |result|.
typedef bool (*FlutterDesktopWindowProcCallback)(HWND hwnd, UINT message,
                                                 WPARAM wparam, LPARAM lparam,
                                                 void* user_data,
                                                 LRESULT* result);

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

// 0, the implicit view; -1 for a null controller.
FLUTTER_EXPORT FlutterDesktopViewId FlutterDesktopViewControllerGetViewId(
    FlutterDesktopViewControllerRef controller);

// The controller must not be null (the handle of a controller whose creation
// failed): the stand-in ends the process on it as on a destroyed engine
// (see below), where the real embedding would follow the null pointer. The
// same holds for FlutterDesktopViewControllerHandleTopLevelWindowProc.
FLUTTER_EXPORT void FlutterDesktopViewControllerForceRedraw(
    FlutterDesktopViewControllerRef controller);

// Offers a message of the top-level window to the embedding: first to the
// plugins' window procedure delegates, in the order they were registered.
// Returns true when one of them, or the embedding, consumed it; |result| then
// holds the value to return.
FLUTTER_EXPORT bool FlutterDesktopViewControllerHandleTopLevelWindowProc(
    FlutterDesktopViewControllerRef controller, HWND hwnd, UINT message,
    WPARAM wparam, LPARAM lparam, LRESULT* result);

// ---- Engine ----------------------------------------------------------------
//
// An engine that has been destroyed (by FlutterDesktopEngineDestroy, or by a
// view controller that was destroyed or failed to start) stays behind as a
// tombstone: any later call with it writes a message to standard error and
// ends the process with the exit code FLUTTER_DESKTOP_STANDIN_TOMBSTONE_EXIT
// (flutter_standin.h), where the real embedding would touch freed memory.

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

// Deprecated: the engine runs its own tasks. Returns the nanoseconds until
// the next event that it would need to process: never, UINT64_MAX.
FLUTTER_EXPORT uint64_t
FlutterDesktopEngineProcessMessages(FlutterDesktopEngineRef engine);

// Offers a message of a window that the engine does not own (for lifecycle
// handling). The stand-in handles none: false.
FLUTTER_EXPORT bool FlutterDesktopEngineProcessExternalWindowMessage(
    FlutterDesktopEngineRef engine, HWND hwnd, UINT message, WPARAM wparam,
    LPARAM lparam, LRESULT* result);

FLUTTER_EXPORT FlutterDesktopTextureRegistrarRef
FlutterDesktopEngineGetTextureRegistrar(FlutterDesktopEngineRef engine);

// ---- View ------------------------------------------------------------------

FLUTTER_EXPORT HWND FlutterDesktopViewGetHWND(FlutterDesktopViewRef view);

// ---- Plugin registrar ------------------------------------------------------

// The view of the registrar's engine; null while it has none.
FLUTTER_EXPORT FlutterDesktopViewRef FlutterDesktopPluginRegistrarGetView(
    FlutterDesktopPluginRegistrarRef registrar);

// |delegate| sees the top-level window's messages before the host does,
// after the delegates registered earlier. Registering the same delegate
// again replaces its user data.
FLUTTER_EXPORT void
FlutterDesktopPluginRegistrarRegisterTopLevelWindowProcDelegate(
    FlutterDesktopPluginRegistrarRef registrar,
    FlutterDesktopWindowProcCallback delegate, void* user_data);

FLUTTER_EXPORT void
FlutterDesktopPluginRegistrarUnregisterTopLevelWindowProcDelegate(
    FlutterDesktopPluginRegistrarRef registrar,
    FlutterDesktopWindowProcCallback delegate);

// ---- DPI -------------------------------------------------------------------

// The DPI of the window, or of the monitor it is on; 96 when neither can be
// asked.
FLUTTER_EXPORT UINT FlutterDesktopGetDpiForHWND(HWND hwnd);

FLUTTER_EXPORT UINT FlutterDesktopGetDpiForMonitor(HMONITOR monitor);

// ---- Process ---------------------------------------------------------------

// Reopens the embedding's standard output streams, for a console that was
// opened after start-up.
FLUTTER_EXPORT void FlutterDesktopResyncOutputStreams();

#if defined(__cplusplus)
}  // extern "C"
#endif

#endif  // FLUTTER_WINDOWS_H_
