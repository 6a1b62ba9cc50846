// The stand-in engine: the Dart project it was given, its messenger, its
// plugin registrars and the next-frame callback. It has no Dart VM; a test
// driver connected through the bridge plays the Dart side.
#ifndef STANDINS_FLUTTER_WINDOWS_ENGINE_ENGINE_H_
#define STANDINS_FLUTTER_WINDOWS_ENGINE_ENGINE_H_

#include <flutter_standin.h>
#include <flutter_windows.h>

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/bridge.h"
#include "engine/controller_list.h"
#include "engine/messenger.h"
#include "engine/project_files.h"
#include "engine/view.h"

struct FlutterDesktopPluginRegistrar {
  FlutterDesktopEngine* engine;
  std::string plugin_name;
  FlutterDesktopOnPluginRegistrarDestroyed destruction_handler = nullptr;
};

// The engine's external textures: registrations only, nothing is drawn.
struct FlutterDesktopTextureRegistrar {
 public:
  // -1 when |info| cannot be a texture or the engine is gone.
  int64_t Register(const FlutterDesktopTextureInfo* info);
  // False when |id| was not registered.
  bool Unregister(int64_t id);
  bool IsRegistered(int64_t id) const { return textures_.count(id) != 0; }
  // The engine goes away: every texture is forgotten, and none is taken.
  void Close();

 private:
  std::map<int64_t, FlutterDesktopTextureInfo> textures_;
  int64_t next_id_ = 1;
  bool closed_ = false;
};

namespace flutter_standin {
struct WindowProcDelegate {
  FlutterDesktopWindowProcCallback callback;
  void* user_data;
};
}  // namespace flutter_standin

struct FlutterDesktopEngine : public flutter_standin::MessengerObserver,
                              public flutter_standin::ViewObserver,
                              public flutter_standin::BridgeReceiver {
 public:
  // Null when |properties| cannot be read (a negative argument count, or a
  // null argument). |bridge| may be null.
  static std::unique_ptr<FlutterDesktopEngine> Create(
      const FlutterDesktopEngineProperties& properties,
      flutter_standin::Bridge* bridge);

  // The engine that handed out |registrar|, or null when no live engine did.
  static FlutterDesktopEngine* OwnerOf(
      FlutterDesktopPluginRegistrarRef registrar);

  ~FlutterDesktopEngine() override;

  // Ends the engine: the registrars' destruction handlers run, the registrars
  // and textures go, and the messenger is cut off (it lives on while a
  // reference holds it). The object itself is kept by the C interface as a
  // tombstone, so that a later use of its handle is recognised.
  void Retire();
  bool retired() const { return retired_; }

  FlutterDesktopEngine(const FlutterDesktopEngine&) = delete;
  FlutterDesktopEngine& operator=(const FlutterDesktopEngine&) = delete;

  // Checks the project's files and starts; false, with a message on standard
  // error, when they are missing or not the stand-in's placeholders. Null or
  // empty |entry_point| means the one in the properties.
  bool Run(const char* entry_point);

  FlutterDesktopMessenger* messenger() { return messenger_; }
  FlutterDesktopTextureRegistrar* texture_registrar() {
    return &texture_registrar_;
  }
  FlutterDesktopPluginRegistrar* GetRegistrar(const char* plugin_name);
  void ReloadSystemFonts();
  void SetNextFrameCallback(VoidCallback callback, void* user_data);

  // The view whose frames run the next-frame callback and which lists the
  // host's messages; null detaches it.
  void AttachView(FlutterDesktopView* view) { view_ = view; }
  FlutterDesktopView* view() const { return view_; }

  // The plugins' top-level window procedure delegates, in registration
  // order.
  void AddWindowProcDelegate(FlutterDesktopWindowProcCallback callback,
                             void* user_data);
  void RemoveWindowProcDelegate(FlutterDesktopWindowProcCallback callback);
  const std::vector<flutter_standin::WindowProcDelegate>&
  window_proc_delegates() const {
    return window_proc_delegates_;
  }

  void RecordConsumedMessage(UINT message);
  void RecordPluginRegistration(const FlutterDesktopPluginRegistrar& registrar,
                                const char* function_name);

  FlutterDesktopStandinCounters counters() const { return counters_; }
  flutter_standin::Bridge* bridge() const { return bridge_; }
  const flutter_standin::ProjectPaths& resolved_paths() const {
    return resolved_;
  }

  // Tells the Dart side, when there is one.
  void Observe(const std::string& name, std::vector<std::string> details = {});

  // MessengerObserver:
  void OnHostMessage(const std::string& channel, const uint8_t* data,
                     size_t size, uint64_t reply_token) override;
  void OnHandlerChanged(const std::string& channel, bool installed) override;
  void OnResponseRefused() override;

  // ViewObserver:
  void OnFrameDrawn(int frame_number) override;
  void OnEventListed(const std::string& line) override;

  // BridgeReceiver:
  void OnBridgeFrame(const flutter_standin::Frame& frame) override;

 private:
  FlutterDesktopEngine(flutter_standin::Bridge* bridge);

  void SendProperties();
  void Deliver(const flutter_standin::Frame& frame);
  void Answer(const flutter_standin::Frame& frame);
  void RunCommand(const flutter_standin::Frame& frame);

  flutter_standin::Bridge* const bridge_;
  FlutterDesktopMessenger* messenger_;
  FlutterDesktopTextureRegistrar texture_registrar_;
  std::vector<flutter_standin::WindowProcDelegate> window_proc_delegates_;
  FlutterDesktopView* view_ = nullptr;
  bool retired_ = false;

  // The properties as given.
  std::wstring assets_path_;
  std::wstring icu_data_path_;
  std::wstring aot_library_path_;
  bool has_entrypoint_ = false;
  std::string entrypoint_;
  std::vector<std::string> arguments_;
  int32_t settings_[3] = {};

  flutter_standin::ProjectPaths resolved_;
  bool running_ = false;

  std::map<std::string, std::unique_ptr<FlutterDesktopPluginRegistrar>>
      registrars_;
  VoidCallback next_frame_callback_ = nullptr;
  void* next_frame_user_data_ = nullptr;
  FlutterDesktopStandinCounters counters_{};

  // Without a Dart side the stand-in listens to the host's controller
  // channels itself, as the app does at start, so that the view shows them.
  std::vector<std::string> channels_to_listen_;
  flutter_standin::ControllerList controllers_;
};

#endif  // STANDINS_FLUTTER_WINDOWS_ENGINE_ENGINE_H_
