// The exported C functions: argument checks, then the engine's own classes.
#include <flutter_standin.h>
#include <flutter_windows.h>

#include <cstdlib>
#include <iostream>
#include <memory>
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

constexpr char kConsumeVariable[] = "OSTREL_STANDIN_CONSUME_MESSAGE";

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

FlutterDesktopViewControllerState* ControllerOfView(HWND view_window) {
  FlutterDesktopView* view = FlutterDesktopView::FromWindow(view_window);
  return view == nullptr
             ? nullptr
             : static_cast<FlutterDesktopViewControllerState*>(view->owner());
}

}  // namespace

FlutterDesktopViewControllerRef FlutterDesktopViewControllerCreate(
    int width, int height, FlutterDesktopEngineRef engine_ref) {
  if (engine_ref == nullptr) return nullptr;
  auto controller = std::make_unique<FlutterDesktopViewControllerState>();
  controller->engine.reset(engine_ref);
  FlutterDesktopEngine& engine = *controller->engine;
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
  const LONG_PTR style =
      GetWindowLongPtrW(controller->view->window(), GWL_STYLE);
  engine.Observe("view_created",
                 {std::to_string(width), std::to_string(height),
                  (style & WS_CHILD) != 0 ? "child" : "not child"});
  return controller.release();
}

void FlutterDesktopViewControllerDestroy(
    FlutterDesktopViewControllerRef controller) {
  if (controller == nullptr) return;
  if (controller->engine) {
    controller->engine->Observe("view_controller_destroyed");
  }
  delete controller;
}

FlutterDesktopEngineRef FlutterDesktopViewControllerGetEngine(
    FlutterDesktopViewControllerRef controller) {
  return controller == nullptr ? nullptr : controller->engine.get();
}

FlutterDesktopViewRef FlutterDesktopViewControllerGetView(
    FlutterDesktopViewControllerRef controller) {
  return controller == nullptr ? nullptr : controller->view.get();
}

void FlutterDesktopViewControllerForceRedraw(
    FlutterDesktopViewControllerRef controller) {
  if (controller != nullptr && controller->view) {
    controller->view->ForceRedraw();
  }
}

bool FlutterDesktopViewControllerHandleTopLevelWindowProc(
    FlutterDesktopViewControllerRef controller, HWND /*hwnd*/, UINT message,
    WPARAM /*wparam*/, LPARAM /*lparam*/, LRESULT* result) {
  // The stand-in has no use of its own for the top-level window's messages;
  // it consumes only those that a test asked it to.
  if (controller == nullptr) return false;
#ifdef OSTREL_LATENCY_PROBE
  if (message == WM_INPUT) flutter_standin::NoteRawInputArrived();
#endif
  const auto found = controller->consumed_messages.find(message);
  if (found == controller->consumed_messages.end()) return false;
  if (result != nullptr) *result = found->second;
  controller->engine->RecordConsumedMessage(message);
  return true;
}

FlutterDesktopEngineRef FlutterDesktopEngineCreate(
    const FlutterDesktopEngineProperties* engine_properties) {
  if (engine_properties == nullptr) return nullptr;
  flutter_standin::Bridge* bridge = flutter_standin::Bridge::ForProcess();
  flutter_standin::WatchTopLevelWindowsShown(bridge);
  std::unique_ptr<FlutterDesktopEngine> engine =
      FlutterDesktopEngine::Create(*engine_properties, bridge);
  if (engine) engine->Observe("engine_created");
  return engine.release();
}

bool FlutterDesktopEngineDestroy(FlutterDesktopEngineRef engine) {
  if (engine == nullptr) return false;
  delete engine;
  return true;
}

bool FlutterDesktopEngineRun(FlutterDesktopEngineRef engine,
                             const char* entry_point) {
  return engine != nullptr && engine->Run(entry_point);
}

void FlutterDesktopEngineReloadSystemFonts(FlutterDesktopEngineRef engine) {
  if (engine != nullptr) engine->ReloadSystemFonts();
}

FlutterDesktopPluginRegistrarRef FlutterDesktopEngineGetPluginRegistrar(
    FlutterDesktopEngineRef engine, const char* plugin_name) {
  return engine == nullptr ? nullptr : engine->GetRegistrar(plugin_name);
}

FlutterDesktopMessengerRef FlutterDesktopEngineGetMessenger(
    FlutterDesktopEngineRef engine) {
  return engine == nullptr ? nullptr : engine->messenger();
}

void FlutterDesktopEngineSetNextFrameCallback(FlutterDesktopEngineRef engine,
                                              VoidCallback callback,
                                              void* user_data) {
  if (engine != nullptr) engine->SetNextFrameCallback(callback, user_data);
}

HWND FlutterDesktopViewGetHWND(FlutterDesktopViewRef view) {
  return view == nullptr ? nullptr : view->window();
}

void FlutterDesktopResyncOutputStreams() {
  // Standard output and error are the C runtime's, which the host has just
  // reopened; the stand-in's C++ streams only need to follow them again.
  std::ios_base::sync_with_stdio(true);
  std::cout.clear();
  std::cerr.clear();
  if (flutter_standin::Bridge* bridge = flutter_standin::Bridge::ForProcess()) {
    bridge->Observe("output_streams_resynced");
  }
}

bool FlutterDesktopMessengerSend(FlutterDesktopMessengerRef messenger,
                                 const char* channel, const uint8_t* message,
                                 const size_t message_size) {
  return messenger != nullptr &&
         messenger->Send(channel, message, message_size, nullptr, nullptr);
}

bool FlutterDesktopMessengerSendWithReply(FlutterDesktopMessengerRef messenger,
                                          const char* channel,
                                          const uint8_t* message,
                                          const size_t message_size,
                                          const FlutterDesktopBinaryReply reply,
                                          void* user_data) {
  return messenger != nullptr &&
         messenger->Send(channel, message, message_size, reply, user_data);
}

void FlutterDesktopMessengerSendResponse(
    FlutterDesktopMessengerRef messenger,
    const FlutterDesktopMessageResponseHandle* handle, const uint8_t* data,
    size_t data_length) {
  if (messenger != nullptr) messenger->Respond(handle, data, data_length);
}

void FlutterDesktopMessengerSetCallback(FlutterDesktopMessengerRef messenger,
                                        const char* channel,
                                        FlutterDesktopMessageCallback callback,
                                        void* user_data) {
  if (messenger != nullptr)
    messenger->SetCallback(channel, callback, user_data);
}

FlutterDesktopMessengerRef FlutterDesktopPluginRegistrarGetMessenger(
    FlutterDesktopPluginRegistrarRef registrar) {
  FlutterDesktopEngine* engine = FlutterDesktopEngine::OwnerOf(registrar);
  return engine == nullptr ? nullptr : engine->messenger();
}

// ---- Stand-in only ---------------------------------------------------------

void FlutterDesktopStandinRecordPluginRegistration(
    FlutterDesktopPluginRegistrarRef registrar, const char* function_name) {
  if (FlutterDesktopEngine* engine = FlutterDesktopEngine::OwnerOf(registrar)) {
    engine->RecordPluginRegistration(*registrar, function_name);
    return;
  }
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
  FlutterDesktopViewControllerState* controller = ControllerOfView(view);
  if (controller == nullptr || counters == nullptr) return false;
  *counters = controller->engine->counters();
  counters->frames_drawn = controller->view->frames_drawn();
  return true;
}

bool FlutterDesktopStandinConsumeMessage(HWND view, UINT message,
                                         LRESULT result) {
  FlutterDesktopViewControllerState* controller = ControllerOfView(view);
  if (controller == nullptr) return false;
  controller->consumed_messages[message] = result;
  return true;
}
