// An engine running a Dart project; the registry of its plugins.
#ifndef FLUTTER_FLUTTER_ENGINE_H_
#define FLUTTER_FLUTTER_ENGINE_H_

#include <flutter_windows.h>

#include <functional>
#include <memory>
#include <string>

#include "binary_messenger.h"
#include "dart_project.h"
#include "plugin_registry.h"

namespace flutter {

class BinaryMessengerImpl;

class FlutterEngine : public PluginRegistry {
 public:
  explicit FlutterEngine(const DartProject& project);
  virtual ~FlutterEngine();

  FlutterEngine(FlutterEngine const&) = delete;
  FlutterEngine& operator=(FlutterEngine const&) = delete;

  // Starts the engine without a view, at the project's entry point. Only
  // once: a later call, also after a failed one, writes "Cannot run an engine
  // more than once." to standard error and returns false.
  bool Run();
  // Starts the engine at |entry_point| (null or empty: the project's).
  bool Run(const char* entry_point);

  // Ends an engine that this object still owns; afterwards the registry
  // hands out no registrar. messenger() still calls the embedding with the
  // ended engine's messenger.
  void ShutDown();

  void ReloadSystemFonts();

  // PluginRegistry:
  FlutterDesktopPluginRegistrarRef GetRegistrarForPlugin(
      const std::string& plugin_name) override;

  // Valid for the life of this object.
  BinaryMessenger* messenger();

  // |callback| runs once, after the next frame; a later call replaces it.
  // One set while a callback runs is cleared when that callback returns,
  // but the embedding still calls back for it after the next frame: the
  // stand-in then ends the process with exit code 0xDEAD and a message on
  // standard error (the SDK's wrapper throws std::bad_function_call).
  void SetNextFrameCallback(std::function<void()> callback);

 private:
  friend class FlutterViewController;

  // Hands the engine to a view controller, which then owns it.
  FlutterDesktopEngineRef RelinquishEngine();

  static void OnNextFrame(void* user_data);

  FlutterDesktopEngineRef engine_ = nullptr;
  std::unique_ptr<BinaryMessengerImpl> messenger_;
  bool owns_engine_ = true;
  bool has_been_run_ = false;
  std::function<void()> next_frame_callback_;
};

}  // namespace flutter

#endif  // FLUTTER_FLUTTER_ENGINE_H_
