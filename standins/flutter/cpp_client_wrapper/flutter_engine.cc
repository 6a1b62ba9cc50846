#include <flutter/flutter_engine.h>

#include <cstdint>
#include <cstdlib>
#include <iostream>
#include <utility>
#include <vector>

#include "binary_messenger_impl.h"
#include "flutter_standin_engine_record.h"

namespace flutter {

namespace {

// The exit code of a process that the stand-in ends for a misuse that the
// SDK would not survive either; the embedding uses the same one for a call
// with a destroyed engine (flutter_standin.h).
constexpr int kMisuseExitCode = 0xDEAD;

// Only a record that has the settings gets them.
template <typename Properties>
void SetSettings(int32_t gpu_preference, int32_t ui_thread_policy,
                 int32_t accessibility_mode, Properties& properties) {
  if constexpr (flutter_standin::HasEngineSettings<Properties>::value) {
    properties.gpu_preference =
        static_cast<decltype(properties.gpu_preference)>(gpu_preference);
    properties.ui_thread_policy =
        static_cast<decltype(properties.ui_thread_policy)>(ui_thread_policy);
    properties.accessibility_mode =
        static_cast<decltype(properties.accessibility_mode)>(
            accessibility_mode);
  }
}

}  // namespace

FlutterEngine::FlutterEngine(const DartProject& project) {
  std::vector<const char*> arguments;
  for (const std::string& argument : project.dart_entrypoint_arguments()) {
    arguments.push_back(argument.c_str());
  }
  FlutterDesktopEngineProperties properties{};
  properties.assets_path = project.assets_path().c_str();
  properties.icu_data_path = project.icu_data_path().c_str();
  properties.aot_library_path = project.aot_library_path().c_str();
  properties.dart_entrypoint = project.dart_entrypoint().c_str();
  properties.dart_entrypoint_argc = static_cast<int>(arguments.size());
  properties.dart_entrypoint_argv =
      arguments.empty() ? nullptr : arguments.data();
  SetSettings(static_cast<int32_t>(project.gpu_preference()),
              static_cast<int32_t>(project.ui_thread_policy()),
              project.reserved_setting(), properties);

  engine_ = FlutterDesktopEngineCreate(&properties);
  messenger_ = std::make_unique<BinaryMessengerImpl>(
      FlutterDesktopEngineGetMessenger(engine_));
}

FlutterEngine::~FlutterEngine() { ShutDown(); }

// The project's entry point went to the embedding with the properties; a
// null one here keeps it.
bool FlutterEngine::Run() { return Run(nullptr); }

bool FlutterEngine::Run(const char* entry_point) {
  if (engine_ == nullptr) {
    std::cerr << "Cannot run an engine that failed creation." << std::endl;
    return false;
  }
  if (has_been_run_) {
    std::cerr << "Cannot run an engine more than once." << std::endl;
    return false;
  }
  // A run that fails is the one run all the same.
  has_been_run_ = true;
  if (!FlutterDesktopEngineRun(engine_, entry_point)) {
    std::cerr << "Failed to start engine." << std::endl;
    return false;
  }
  return true;
}

// The messenger stays, and goes on calling the embedding with its handle.
void FlutterEngine::ShutDown() {
  if (engine_ != nullptr && owns_engine_) {
    FlutterDesktopEngineDestroy(engine_);
  }
  engine_ = nullptr;
}

void FlutterEngine::ReloadSystemFonts() {
  if (engine_ != nullptr) FlutterDesktopEngineReloadSystemFonts(engine_);
}

FlutterDesktopPluginRegistrarRef FlutterEngine::GetRegistrarForPlugin(
    const std::string& plugin_name) {
  if (engine_ == nullptr) {
    std::cerr << "Cannot get plugin registrar on an engine that isn't "
                 "running; call Run first."
              << std::endl;
    return nullptr;
  }
  return FlutterDesktopEngineGetPluginRegistrar(engine_, plugin_name.c_str());
}

BinaryMessenger* FlutterEngine::messenger() { return messenger_.get(); }

void FlutterEngine::SetNextFrameCallback(std::function<void()> callback) {
  if (engine_ == nullptr) return;
  next_frame_callback_ = std::move(callback);
  FlutterDesktopEngineSetNextFrameCallback(engine_, OnNextFrame, this);
}

void FlutterEngine::OnNextFrame(void* user_data) {
  auto* self = static_cast<FlutterEngine*>(user_data);
  // As the SDK's wrapper: no check, and the callback is cleared when it
  // returns. So one that a callback sets is cleared at once, while the
  // embedding keeps the registration that came with it, and the frame after
  // that finds no callback. The SDK's wrapper throws std::bad_function_call
  // there, out of the embedding's frame loop; the stand-in says why and ends
  // the process, as the embedding does with a destroyed engine.
  if (!self->next_frame_callback_) {
    std::cerr << "FlutterEngine: the next frame came with no next-frame "
                 "callback to call. A callback set from within the next-frame "
                 "callback is cleared when that callback returns, but the "
                 "embedding still calls back for it (the SDK's wrapper throws "
                 "std::bad_function_call here)."
              << std::endl;
    std::_Exit(kMisuseExitCode);
  }
  // Run from a local, so that a callback that sets the next one does not
  // overwrite itself while it runs.
  std::function<void()> callback = std::move(self->next_frame_callback_);
  callback();
  self->next_frame_callback_ = nullptr;
}

FlutterDesktopEngineRef FlutterEngine::RelinquishEngine() {
  owns_engine_ = false;
  return engine_;
}

}  // namespace flutter
