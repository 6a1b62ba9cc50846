// The exported C functions: argument checks, then the engine's own classes.
#include <flutter_standin.h>
#include <flutter_windows.h>

#include <cstdint>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <mutex>
#include <utility>

#include "engine/bridge.h"
#include "engine/consumed_messages.h"
#include "engine/engine.h"
#ifdef OSTREL_LATENCY_PROBE
#include "engine/latency_probe.h"
#endif
#include "engine/view.h"
#include "engine/view_controller.h"
#include "engine/window_show_watch.h"

namespace {

// Read once per view controller creation, so a controller keeps the table it saw when it was made.
constexpr char kConsumeVariable[] = "OSTREL_STANDIN_CONSUME_MESSAGE";

// Returns an empty map when the variable is unset. Entries that fail to parse are reported, but
// the entries that did parse are still used.
std::map<UINT, LRESULT> ConsumedMessagesFromEnvironment() {
  const char* text = std::getenv(kConsumeVariable);
  if (text == nullptr) return {};
  flutter_standin::ConsumedMessages parsed =
      flutter_standin::ParseConsumedMessages(text);
  if (!parsed.rejected.empty()) {
    std::cerr << "Flutter stand-in: " << kConsumeVariable
              << " entries not understood (want <hex message>[=<result>]): "
              << parsed.rejected << std::endl;
  }
  return std::move(parsed.results);
}

// Where the real embedding would read freed memory or follow a null
// pointer, the stand-in ends the process with a message that says what
// happened.
[[noreturn]] void EndForBadHandle(const char* function, const char* what) {
  std::cerr << "Flutter stand-in: " << function << " was called with " << what
            << ". Ending the process." << std::endl;
  TerminateProcess(GetCurrentProcess(), FLUTTER_DESKTOP_STANDIN_TOMBSTONE_EXIT);
  std::abort();  // TerminateProcess does not return for its own process.
}

// Every engine handle that a caller passes comes through here. A destroyed
// engine is never freed, so its handle still points at it, marked retired.
FlutterDesktopEngine* Live(FlutterDesktopEngineRef engine,
                           const char* function) {
  if (engine != nullptr && engine->retired()) {
    EndForBadHandle(function,
                    "an engine that has already been destroyed (with the "
                    "real embedding, a use of freed memory)");
  }
  return engine;
}

// The same for messenger handles: a messenger that no reference holds any
// more stays behind, marked released. Null is refused quietly, as before.
FlutterDesktopMessenger* Live(FlutterDesktopMessengerRef messenger,
                              const char* function) {
  if (messenger != nullptr && messenger->released()) {
    EndForBadHandle(function,
                    "the messenger of an engine that has already been "
                    "destroyed, which no reference holds (with the real "
                    "embedding, a use of freed memory)");
  }
  return messenger;
}

// A view controller whose creation failed is null; the real embedding would
// follow that pointer.
FlutterDesktopViewController* Live(FlutterDesktopViewControllerRef controller,
                                   const char* function) {
  if (controller == nullptr) {
    EndForBadHandle(function,
                    "a null view controller (one whose creation failed; with "
                    "the real embedding, a null pointer followed)");
  }
  return controller;
}

// Frees nothing: the engine object stays behind as the tombstone of its
// handle.
void Retire(FlutterDesktopEngine* engine) { engine->Retire(); }

// Maps a view window back to its controller through the owner that
// FlutterDesktopViewControllerCreate set. Null when the window is not a view of this embedding.
FlutterDesktopViewController* ControllerOfView(HWND view_window) {
  FlutterDesktopView* view = FlutterDesktopView::FromWindow(view_window);
  return view == nullptr
             ? nullptr
             : static_cast<FlutterDesktopViewController*>(view->owner());
}

}  // namespace

// A null engine gives null without taking ownership. A retired engine ends the process before
// anything else happens.
FlutterDesktopViewControllerRef FlutterDesktopViewControllerCreate(
    int width, int height, FlutterDesktopEngineRef engine_ref) {
  if (Live(engine_ref, __func__) == nullptr) return nullptr;
  // Owns the engine from here on, also when this fails: the engine is then
  // destroyed with the controller.
  auto controller = std::make_unique<FlutterDesktopViewController>();
  controller->engine = engine_ref;
  FlutterDesktopEngine& engine = *controller->engine;
  // Each failure path reports an observation first. The unique_ptr still owns the controller, so
  // returning destroys it together with the engine.
  if (!engine.Run(nullptr)) {
    engine.Observe("view_controller_create_failed", {"engine did not run"});
    return nullptr;
  }
  controller->view = FlutterDesktopView::Create(width, height, &engine);
  if (!controller->view) {
    std::cerr << "Flutter stand-in: cannot create the view window."
              << std::endl;
    engine.Observe("view_controller_create_failed", {"no view window"});
    return nullptr;
  }
  controller->view->set_owner(controller.get());
  controller->consumed_messages = ConsumedMessagesFromEnvironment();
  engine.AttachView(controller->view.get());
  // The style is read so that the driver learns whether the view window was made as a child
  // window.
  const LONG_PTR style =
      GetWindowLongPtrW(controller->view->window(), GWL_STYLE);
  engine.Observe("view_created",
                 {std::to_string(width), std::to_string(height),
                  (style & WS_CHILD) != 0 ? "child" : "not child"});
  // Ownership passes to the caller only here, after every step has succeeded.
  return controller.release();
}

void FlutterDesktopViewControllerDestroy(
    FlutterDesktopViewControllerRef controller) {
  // Null is ignored. The observation goes out before the delete, because the engine is reached
  // through the controller.
  if (controller == nullptr) return;
  controller->engine->Observe("view_controller_destroyed");
  delete controller;
}

FlutterDesktopEngineRef FlutterDesktopViewControllerGetEngine(
    FlutterDesktopViewControllerRef controller) {
  return controller == nullptr ? nullptr : controller->engine;
}

FlutterDesktopViewRef FlutterDesktopViewControllerGetView(
    FlutterDesktopViewControllerRef controller) {
  return controller == nullptr ? nullptr : controller->view.get();
}

FlutterDesktopViewId FlutterDesktopViewControllerGetViewId(
    FlutterDesktopViewControllerRef controller) {
  // Every live controller has the implicit view, so the id is always 0.
  return controller == nullptr ? -1 : 0;
}

void FlutterDesktopViewControllerForceRedraw(
    FlutterDesktopViewControllerRef controller) {
  // Live ends the process on null. The view is checked before it is used.
  if (Live(controller, __func__)->view) controller->view->ForceRedraw();
}

bool FlutterDesktopViewControllerHandleTopLevelWindowProc(
    FlutterDesktopViewControllerRef controller, HWND hwnd, UINT message,
    WPARAM wparam, LPARAM lparam, LRESULT* result) {
  // Called only for its check; the controller is used directly below.
  Live(controller, __func__);
#ifdef OSTREL_LATENCY_PROBE
  if (message == WM_INPUT) flutter_standin::NoteRawInputArrived();
#endif
  // A copy: a delegate may unregister itself, or another, while it runs.
  const std::vector<flutter_standin::WindowProcDelegate> delegates =
      controller->engine->window_proc_delegates();
  // The first delegate that returns true wins, and later delegates never see the message. Each
  // delegate writes to its own local, so one that declines cannot change *result.
  for (const flutter_standin::WindowProcDelegate& delegate : delegates) {
    LRESULT delegate_result = 0;
    if (delegate.callback(hwnd, message, wparam, lparam, delegate.user_data,
                          &delegate_result)) {
      if (result != nullptr) *result = delegate_result;
      return true;
    }
  }
  // The stand-in has no use of its own for the top-level window's messages;
  // it consumes only those that a test asked it to.
  const auto found = controller->consumed_messages.find(message);
  if (found == controller->consumed_messages.end()) return false;
  if (result != nullptr) *result = found->second;
  controller->engine->RecordConsumedMessage(message);
  return true;
}

FlutterDesktopEngineRef FlutterDesktopEngineCreate(
    const FlutterDesktopEngineProperties* engine_properties) {
  // Null properties return null before the bridge is touched.
  if (engine_properties == nullptr) return nullptr;
  // The first engine creation makes the bridge, if it can be made. A null bridge is passed on as
  // it is, and the engine works without a driver.
  flutter_standin::Bridge* bridge = flutter_standin::Bridge::ForProcess();
  flutter_standin::WatchTopLevelWindowsShown(bridge);
  std::unique_ptr<FlutterDesktopEngine> engine =
      FlutterDesktopEngine::Create(*engine_properties, bridge);
  // The observation is sent only when Create succeeded. A failed creation returns null.
  if (engine) engine->Observe("engine_created");
  return engine.release();
}

bool FlutterDesktopEngineDestroy(FlutterDesktopEngineRef engine) {
  if (Live(engine, __func__) == nullptr) return false;
  // The handle stays valid as a tombstone. A second Destroy, or any later call with it, ends the
  // process through Live.
  Retire(engine);
  return true;
}

bool FlutterDesktopEngineRun(FlutterDesktopEngineRef engine,
                             const char* entry_point) {
  // A null engine gives false without running anything.
  return Live(engine, __func__) != nullptr && engine->Run(entry_point);
}

void FlutterDesktopEngineReloadSystemFonts(FlutterDesktopEngineRef engine) {
  if (Live(engine, __func__) != nullptr) engine->ReloadSystemFonts();
}

FlutterDesktopPluginRegistrarRef FlutterDesktopEngineGetPluginRegistrar(
    FlutterDesktopEngineRef engine, const char* plugin_name) {
  return Live(engine, __func__) == nullptr ? nullptr
                                           : engine->GetRegistrar(plugin_name);
}

FlutterDesktopMessengerRef FlutterDesktopEngineGetMessenger(
    FlutterDesktopEngineRef engine) {
  return Live(engine, __func__) == nullptr ? nullptr : engine->messenger();
}

void FlutterDesktopEngineSetNextFrameCallback(FlutterDesktopEngineRef engine,
                                              VoidCallback callback,
                                              void* user_data) {
  if (Live(engine, __func__) != nullptr) {
    engine->SetNextFrameCallback(callback, user_data);
  }
}

uint64_t FlutterDesktopEngineProcessMessages(FlutterDesktopEngineRef engine) {
  // Called only for the tombstone check. UINT64_MAX means no event is ever due.
  Live(engine, __func__);
  return UINT64_MAX;
}

bool FlutterDesktopEngineProcessExternalWindowMessage(
    FlutterDesktopEngineRef engine, HWND /*hwnd*/, UINT /*message*/,
    WPARAM /*wparam*/, LPARAM /*lparam*/, LRESULT* /*result*/) {
  // Called only for the tombstone check; no external window message is ever handled.
  Live(engine, __func__);
  return false;
}

FlutterDesktopTextureRegistrarRef FlutterDesktopEngineGetTextureRegistrar(
    FlutterDesktopEngineRef engine) {
  return Live(engine, __func__) == nullptr ? nullptr
                                           : engine->texture_registrar();
}

HWND FlutterDesktopViewGetHWND(FlutterDesktopViewRef view) {
  // A null view gives a null window.
  return view == nullptr ? nullptr : view->window();
}

void FlutterDesktopResyncOutputStreams() {
  // Standard output and error are the C runtime's, which the host has just
  // reopened; the stand-in's C++ streams only need to follow them again.
  std::ios_base::sync_with_stdio(true);
  std::cout.clear();
  std::cerr.clear();
  // If no engine has been created yet, this call is the one that tries to connect.
  if (flutter_standin::Bridge* bridge = flutter_standin::Bridge::ForProcess()) {
    bridge->Observe("output_streams_resynced");
  }
}

FlutterDesktopMessengerRef FlutterDesktopMessengerAddRef(
    FlutterDesktopMessengerRef messenger) {
  // The handle is returned even when it is null, so callers can chain calls on it.
  if (Live(messenger, __func__) != nullptr) messenger->AddRef();
  return messenger;
}

void FlutterDesktopMessengerRelease(FlutterDesktopMessengerRef messenger) {
  // When the last reference goes, the messenger is kept as a released tombstone rather than freed,
  // and Live catches later use.
  if (Live(messenger, __func__) != nullptr) messenger->Release();
}

bool FlutterDesktopMessengerIsAvailable(FlutterDesktopMessengerRef messenger) {
  return Live(messenger, __func__) != nullptr && messenger->available();
}

FlutterDesktopMessengerRef FlutterDesktopMessengerLock(
    FlutterDesktopMessengerRef messenger) {
  // Takes the messenger's own mutex and returns the same handle. Each Lock needs a matching Unlock
  // on the same thread.
  if (Live(messenger, __func__) != nullptr) messenger->mutex().lock();
  return messenger;
}

void FlutterDesktopMessengerUnlock(FlutterDesktopMessengerRef messenger) {
  if (Live(messenger, __func__) != nullptr) messenger->mutex().unlock();
}

bool FlutterDesktopMessengerSend(FlutterDesktopMessengerRef messenger,
                                 const char* channel, const uint8_t* message,
                                 const size_t message_size) {
  // A send without a reply callback: null reply and null user data.
  return Live(messenger, __func__) != nullptr &&
         messenger->Send(channel, message, message_size, nullptr, nullptr);
}

bool FlutterDesktopMessengerSendWithReply(FlutterDesktopMessengerRef messenger,
                                          const char* channel,
                                          const uint8_t* message,
                                          const size_t message_size,
                                          const FlutterDesktopBinaryReply reply,
                                          void* user_data) {
  return Live(messenger, __func__) != nullptr &&
         messenger->Send(channel, message, message_size, reply, user_data);
}

void FlutterDesktopMessengerSendResponse(
    FlutterDesktopMessengerRef messenger,
    const FlutterDesktopMessageResponseHandle* handle, const uint8_t* data,
    size_t data_length) {
  if (Live(messenger, __func__) != nullptr) {
    // Null is ignored. Any other checks on the handle are left to Respond.
    messenger->Respond(handle, data, data_length);
  }
}

void FlutterDesktopMessengerSetCallback(FlutterDesktopMessengerRef messenger,
                                        const char* channel,
                                        FlutterDesktopMessageCallback callback,
                                        void* user_data) {
  if (Live(messenger, __func__) != nullptr) {
    messenger->SetCallback(channel, callback, user_data);
  }
}

FlutterDesktopMessengerRef FlutterDesktopPluginRegistrarGetMessenger(
    FlutterDesktopPluginRegistrarRef registrar) {
  // Every registrar function below does nothing, or returns null, when OwnerOf finds no engine for
  // the registrar.
  FlutterDesktopEngine* engine = FlutterDesktopEngine::OwnerOf(registrar);
  return engine == nullptr ? nullptr : engine->messenger();
}

void FlutterDesktopPluginRegistrarSetDestructionHandler(
    FlutterDesktopPluginRegistrarRef registrar,
    FlutterDesktopOnPluginRegistrarDestroyed callback) {
  if (FlutterDesktopEngine::OwnerOf(registrar) != nullptr) {
    // Stored on the registrar itself.
    registrar->destruction_handler = callback;
  }
}

FlutterDesktopViewRef FlutterDesktopPluginRegistrarGetView(
    FlutterDesktopPluginRegistrarRef registrar) {
  FlutterDesktopEngine* engine = FlutterDesktopEngine::OwnerOf(registrar);
  return engine == nullptr ? nullptr : engine->view();
}

void FlutterDesktopPluginRegistrarRegisterTopLevelWindowProcDelegate(
    FlutterDesktopPluginRegistrarRef registrar,
    FlutterDesktopWindowProcCallback delegate, void* user_data) {
  if (FlutterDesktopEngine* engine = FlutterDesktopEngine::OwnerOf(registrar)) {
    engine->AddWindowProcDelegate(delegate, user_data);
  }
}

void FlutterDesktopPluginRegistrarUnregisterTopLevelWindowProcDelegate(
    FlutterDesktopPluginRegistrarRef registrar,
    FlutterDesktopWindowProcCallback delegate) {
  if (FlutterDesktopEngine* engine = FlutterDesktopEngine::OwnerOf(registrar)) {
    engine->RemoveWindowProcDelegate(delegate);
  }
}

FlutterDesktopTextureRegistrarRef FlutterDesktopRegistrarGetTextureRegistrar(
    FlutterDesktopPluginRegistrarRef registrar) {
  FlutterDesktopEngine* engine = FlutterDesktopEngine::OwnerOf(registrar);
  return engine == nullptr ? nullptr : engine->texture_registrar();
}

int64_t FlutterDesktopTextureRegistrarRegisterExternalTexture(
    FlutterDesktopTextureRegistrarRef texture_registrar,
    const FlutterDesktopTextureInfo* info) {
  // Returns -1 for a null registrar. Register handles every other rejection.
  return texture_registrar == nullptr ? -1 : texture_registrar->Register(info);
}

void FlutterDesktopTextureRegistrarUnregisterExternalTexture(
    FlutterDesktopTextureRegistrarRef texture_registrar, int64_t texture_id,
    void (*callback)(void* user_data), void* user_data) {
  // The callback runs even for a null registrar or an unknown id, so the caller's cleanup always
  // happens.
  if (texture_registrar != nullptr) texture_registrar->Unregister(texture_id);
  if (callback != nullptr) callback(user_data);
}

bool FlutterDesktopTextureRegistrarMarkExternalTextureFrameAvailable(
    FlutterDesktopTextureRegistrarRef texture_registrar, int64_t texture_id) {
  // There is no drawing, so a frame counts as available exactly when the id is registered.
  return texture_registrar != nullptr &&
         texture_registrar->IsRegistered(texture_id);
}

UINT FlutterDesktopGetDpiForMonitor(HMONITOR monitor) {
  // shcore's GetDpiForMonitor is there from Windows 8.1 on; looked up so
  // that the DLL loads everywhere.
  using GetDpiForMonitorFunction =
      HRESULT(WINAPI*)(HMONITOR, int, UINT*, UINT*);
  // Looked up once per process. The library is never freed, so the function pointer stays valid.
  static const auto get_dpi_for_monitor = [] {
    HMODULE shcore = LoadLibraryW(L"shcore.dll");
    return shcore == nullptr ? nullptr
                             : reinterpret_cast<GetDpiForMonitorFunction>(
                                   reinterpret_cast<void*>(GetProcAddress(
                                       shcore, "GetDpiForMonitor")));
  }();
  // The effective DPI, value 0 of the monitor DPI type that GetDpiForMonitor takes.
  constexpr int kEffectiveDpi = 0;
  UINT dpi_x = 0, dpi_y = 0;
  // Only the horizontal value is used. A null monitor, a missing function, a failure or a 0 all
  // fall through to the screen's DPI.
  if (monitor != nullptr && get_dpi_for_monitor != nullptr &&
      SUCCEEDED(get_dpi_for_monitor(monitor, kEffectiveDpi, &dpi_x, &dpi_y)) &&
      dpi_x > 0) {
    return dpi_x;
  }
  HDC screen = GetDC(nullptr);
  // The screen's horizontal DPI. When there is no screen DC, or it reports 0, the result is
  // USER_DEFAULT_SCREEN_DPI (96).
  const int dpi = screen == nullptr ? 0 : GetDeviceCaps(screen, LOGPIXELSX);
  if (screen != nullptr) ReleaseDC(nullptr, screen);
  return dpi > 0 ? static_cast<UINT>(dpi) : USER_DEFAULT_SCREEN_DPI;
}

UINT FlutterDesktopGetDpiForHWND(HWND hwnd) {
  using GetDpiForWindowFunction = UINT(WINAPI*)(HWND);
  // Looked up at run time, as with shcore, so the DLL still loads where user32 lacks the function.
  // user32 itself is always present here, since the code imports from it.
  static const auto get_dpi_for_window =
      reinterpret_cast<GetDpiForWindowFunction>(reinterpret_cast<void*>(
          GetProcAddress(GetModuleHandleW(L"user32.dll"), "GetDpiForWindow")));
  if (hwnd != nullptr && get_dpi_for_window != nullptr) {
    const UINT dpi = get_dpi_for_window(hwnd);
    // 0 means the call failed (for example, for an invalid window), and the monitor route is tried
    // instead.
    if (dpi > 0) return dpi;
  }
  // MONITOR_DEFAULTTOPRIMARY yields the primary monitor even for a null or off-screen window, so a
  // monitor is always passed on.
  return FlutterDesktopGetDpiForMonitor(
      MonitorFromWindow(hwnd, MONITOR_DEFAULTTOPRIMARY));
}

// ---- Stand-in only ---------------------------------------------------------

void FlutterDesktopStandinRecordPluginRegistration(
    FlutterDesktopPluginRegistrarRef registrar, const char* function_name) {
  if (FlutterDesktopEngine* engine = FlutterDesktopEngine::OwnerOf(registrar)) {
    // For a known registrar, the engine keeps the record.
    engine->RecordPluginRegistration(*registrar, function_name);
    return;
  }
  // For an unknown or null registrar, a message goes to standard error. The observation carries a
  // placeholder name, and no engine counter changes.
  std::cerr << "Flutter stand-in: " << (function_name ? function_name : "?")
            << " got a registrar that no engine handed out." << std::endl;
  if (flutter_standin::Bridge* bridge = flutter_standin::Bridge::ForProcess()) {
    bridge->Observe(
        "plugin_registered",
        {registrar == nullptr ? "<null registrar>" : "<unknown registrar>",
         function_name ? function_name : ""});
  }
}

bool FlutterDesktopStandinGetCounters(HWND view,
                                      FlutterDesktopStandinCounters* counters) {
  FlutterDesktopViewController* controller = ControllerOfView(view);
  // False for a window that is not a view of this embedding, or for a null output.
  if (controller == nullptr || counters == nullptr) return false;
  *counters = controller->engine->counters();
  // The engine's counters are copied first, then frames_drawn is replaced by the view's own count.
  counters->frames_drawn = controller->view->frames_drawn();
  return true;
}

bool FlutterDesktopStandinConsumeMessage(HWND view, UINT message,
                                         LRESULT result) {
  FlutterDesktopViewController* controller = ControllerOfView(view);
  if (controller == nullptr) return false;
  // Overwrites any earlier result for the same message, including one taken from the environment
  // variable.
  controller->consumed_messages[message] = result;
  return true;
}
