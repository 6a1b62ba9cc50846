/*
 * Implements the desktop engine object behind the embedding API, relaying its traffic to a bridge
 * and reporting what the host does as named observations. Create checks and copies the engine
 * properties, resolves the project paths against the executable's folder, and sends them as a
 * properties frame. The engine then forwards host messages to the bridge. The bridge's frames come
 * back through OnBridgeFrame to deliver messages, answer them or post window messages. Each engine
 * sits in a process-wide list from construction until Retire, and OwnerOf searches that list to
 * map a registrar back to its engine. With no bridge, host messages get empty answers, and listen
 * calls for two channels go out at the next drawn frame.
 */
#include "engine/engine.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <iterator>
#include <mutex>
#include <utility>

#include "flutter_standin_engine_record.h"

#ifdef OSTREL_LATENCY_PROBE
#include "engine/latency_probe.h"
#endif

using flutter_standin::Frame;
using flutter_standin::FrameKind;

namespace {

// Engines alive in this process, to tell a registrar that one of them handed
// out from a pointer that none did.
std::vector<FlutterDesktopEngine*>& LiveEngines() {
  static std::vector<FlutterDesktopEngine*> engines;
  return engines;
}

// Raw UTF-16 code units, two bytes each on Windows, so L"ab" becomes four bytes with no
// terminator.
std::string Utf16Bytes(const std::wstring& text) {
  return std::string(reinterpret_cast<const char*>(text.data()),
                     text.size() * sizeof(wchar_t));
}

std::wstring CopyPath(const wchar_t* path) {
  // A null path becomes an empty string.
  return path == nullptr ? std::wstring() : std::wstring(path);
}

// Whole-string unsigned decimal or "0x" hex; false for anything else.
bool ParseNumber(const std::string& text, unsigned long long* value) {
  if (text.empty()) return false;
  char* end = nullptr;
  const bool hex =
      text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
  // Signs are refused because strtoull would accept "-1" and wrap it to the largest value.
  if (text[0] == '-' || text[0] == '+' || (hex && text.size() == 2)) {
    return false;
  }
  *value = std::strtoull(text.c_str(), &end, hex ? 16 : 10);
  // The end check rejects trailing text, so "12x" and "0x" both fail.
  return end == text.c_str() + text.size();
}

// Built against headers whose record ends after the argument array (an SDK
// of mid-2024), the DLL reads no further than that record and keeps 0.
template <typename Properties>
void ReadSettings(const Properties& properties, int32_t (&settings)[3]) {
  if constexpr (flutter_standin::HasEngineSettings<Properties>::value) {
    settings[0] = static_cast<int32_t>(properties.gpu_preference);
    settings[1] = static_cast<int32_t>(properties.ui_thread_policy);
    settings[2] = static_cast<int32_t>(properties.accessibility_mode);
  }
}

}  // namespace

std::unique_ptr<FlutterDesktopEngine> FlutterDesktopEngine::Create(
    const FlutterDesktopEngineProperties& properties,
    flutter_standin::Bridge* bridge) {
  const int argc = properties.dart_entrypoint_argc;
  // A negative count, or a positive one without an array, gives no engine. A count of 0 accepts a
  // null array.
  if (argc < 0 || (argc > 0 && properties.dart_entrypoint_argv == nullptr)) {
    std::cerr << "Flutter stand-in: engine properties with " << argc
              << " arguments and no argument array." << std::endl;
    return nullptr;
  }
  // Every argument is checked before the engine exists, so a null entry leaves nothing registered
  // or sent.
  for (int i = 0; i < argc; ++i) {
    if (properties.dart_entrypoint_argv[i] == nullptr) {
      std::cerr << "Flutter stand-in: engine argument " << i << " is null."
                << std::endl;
      return nullptr;
    }
  }
  std::unique_ptr<FlutterDesktopEngine> engine(
      new FlutterDesktopEngine(bridge));
  engine->assets_path_ = CopyPath(properties.assets_path);
  engine->icu_data_path_ = CopyPath(properties.icu_data_path);
  engine->aot_library_path_ = CopyPath(properties.aot_library_path);
  engine->has_entrypoint_ = properties.dart_entrypoint != nullptr;
  if (engine->has_entrypoint_) engine->entrypoint_ = properties.dart_entrypoint;
  for (int i = 0; i < argc; ++i) {
    engine->arguments_.emplace_back(properties.dart_entrypoint_argv[i]);
  }
  ReadSettings(properties, engine->settings_);

  // Paths are resolved before SendProperties because the properties frame carries both the given
  // and the resolved forms.
  const std::wstring base = flutter_standin::ExecutableFolder();
  engine->resolved_.assets =
      flutter_standin::ResolveProjectPath(engine->assets_path_, base);
  engine->resolved_.icu_data =
      flutter_standin::ResolveProjectPath(engine->icu_data_path_, base);
  engine->resolved_.aot_library =
      flutter_standin::ResolveProjectPath(engine->aot_library_path_, base);
  engine->SendProperties();
  return engine;
}

FlutterDesktopEngine* FlutterDesktopEngine::OwnerOf(
    FlutterDesktopPluginRegistrarRef registrar) {
  if (registrar == nullptr) return nullptr;
  // Linear search over every live engine and each of its registrars. A registrar of a retired
  // engine is no longer found.
  for (FlutterDesktopEngine* engine : LiveEngines()) {
    for (const auto& entry : engine->registrars_) {
      if (entry.second.get() == registrar) return engine;
    }
  }
  return nullptr;
}

FlutterDesktopEngine::FlutterDesktopEngine(flutter_standin::Bridge* bridge)
    : bridge_(bridge), messenger_(new FlutterDesktopMessenger(this)) {
  // Removed again in Retire. The bridge's frames go to the most recent engine constructed with it.
  LiveEngines().push_back(this);
  if (bridge_ != nullptr) bridge_->SetReceiver(this);
}

FlutterDesktopEngine::~FlutterDesktopEngine() { Retire(); }

void FlutterDesktopEngine::Retire() {
  // Repeat calls do nothing, so the destructor's call after an earlier Retire is harmless.
  if (retired_) return;
  retired_ = true;
  Observe("engine_destroyed");
  // Handlers first: a plugin may still ask its registrar for the messenger.
  for (const auto& entry : registrars_) {
    if (entry.second->destruction_handler != nullptr) {
      entry.second->destruction_handler(entry.second.get());
    }
  }
  // Removed from the list only after the handlers ran, so OwnerOf still maps their registrars to
  // this engine while they run.
  auto& engines = LiveEngines();
  engines.erase(std::remove(engines.begin(), engines.end(), this),
                engines.end());
  registrars_.clear();
  texture_registrar_.Close();
  window_proc_delegates_.clear();
  view_ = nullptr;
  next_frame_callback_ = nullptr;
  next_frame_user_data_ = nullptr;
  // Cleared only if still this engine, since a later engine on the same bridge may have become the
  // receiver.
  if (bridge_ != nullptr && bridge_->receiver() == this) {
    bridge_->SetReceiver(nullptr);
  }
  {
    // A reply that runs on another thread under the messenger's lock sees
    // the engine either whole or gone.
    std::lock_guard<std::mutex> lock(messenger_->mutex());
    messenger_->Detach();
  }
  messenger_->Release();
}

void FlutterDesktopEngine::AddWindowProcDelegate(
    FlutterDesktopWindowProcCallback callback, void* user_data) {
  if (callback == nullptr) return;
  // A callback already present keeps its place and only takes the new user data, so each callback
  // appears at most once.
  for (flutter_standin::WindowProcDelegate& delegate : window_proc_delegates_) {
    if (delegate.callback == callback) {
      delegate.user_data = user_data;
      return;
    }
  }
  window_proc_delegates_.push_back({callback, user_data});
}

void FlutterDesktopEngine::RemoveWindowProcDelegate(
    FlutterDesktopWindowProcCallback callback) {
  window_proc_delegates_.erase(
      std::remove_if(window_proc_delegates_.begin(),
                     window_proc_delegates_.end(),
                     [callback](const flutter_standin::WindowProcDelegate& d) {
                       return d.callback == callback;
                     }),
      window_proc_delegates_.end());
}

int64_t FlutterDesktopTextureRegistrar::Register(
    const FlutterDesktopTextureInfo* info) {
  // Returns -1 for a closed registrar, a null info, or a type whose callback is missing. Otherwise
  // ids count up from next_id_ and the info is stored by value.
  if (closed_ || info == nullptr) return -1;
  const bool usable = (info->type == kFlutterDesktopPixelBufferTexture &&
                       info->pixel_buffer_config.callback != nullptr) ||
                      (info->type == kFlutterDesktopGpuSurfaceTexture &&
                       info->gpu_surface_config.callback != nullptr);
  if (!usable) return -1;
  const int64_t id = next_id_++;
  textures_[id] = *info;
  return id;
}

bool FlutterDesktopTextureRegistrar::Unregister(int64_t id) {
  // True only when the id was registered.
  return textures_.erase(id) != 0;
}

void FlutterDesktopTextureRegistrar::Close() {
  // Closing is permanent: later Register calls return -1.
  closed_ = true;
  textures_.clear();
}

void FlutterDesktopEngine::Observe(const std::string& name,
                                   std::vector<std::string> details) {
  if (bridge_ != nullptr) bridge_->Observe(name, std::move(details));
}

void FlutterDesktopEngine::SendProperties() {
  if (bridge_ == nullptr) return;
  // Field order: the given assets, ICU data and AOT paths, then their resolved forms, then "1" or
  // "0" for an entrypoint, then the entrypoint (empty when none).
  std::vector<std::string> fields = {
      Utf16Bytes(assets_path_),       Utf16Bytes(icu_data_path_),
      Utf16Bytes(aot_library_path_),  Utf16Bytes(resolved_.assets),
      Utf16Bytes(resolved_.icu_data), Utf16Bytes(resolved_.aot_library),
      has_entrypoint_ ? "1" : "0",    entrypoint_,
  };
  // The settings that the record in use has, after their count; a driver
  // finds the arguments behind them whichever record the host was built on.
  if constexpr (flutter_standin::HasEngineSettings<
                    FlutterDesktopEngineProperties>::value) {
    fields.push_back(std::to_string(std::size(settings_)));
    for (const int32_t setting : settings_) {
      fields.push_back(std::to_string(setting));
    }
  } else {
    fields.push_back("0");
  }
  // Two arguments with settings in the record give 8 + 1 + 3 + 2 = 14 fields; without settings, 8
  // + 1 + 2 = 11.
  fields.insert(fields.end(), arguments_.begin(), arguments_.end());
  bridge_->Send(Frame{FrameKind::kProperties, std::move(fields)});
}

bool FlutterDesktopEngine::Run(const char* entry_point) {
  // A second Run reports itself and succeeds without checking the files again.
  if (running_) {
    Observe("engine_run_again");
    return true;
  }
  // An empty problem text means the resolved files passed the check.
  const std::string problem = flutter_standin::CheckProjectFiles(resolved_);
  if (!problem.empty()) {
    std::cerr << "Flutter stand-in: cannot run the Dart project: " << problem
              << "." << std::endl;
    Observe("engine_run_failed", {problem});
    return false;
  }
  running_ = true;
  // A non-empty argument wins. Otherwise the entrypoint from the properties is reported, which may
  // be empty.
  const bool given = entry_point != nullptr && *entry_point != '\0';
  Observe("engine_run", {given ? std::string(entry_point) : entrypoint_});
  return true;
}

FlutterDesktopPluginRegistrar* FlutterDesktopEngine::GetRegistrar(
    const char* plugin_name) {
  if (plugin_name == nullptr) return nullptr;
  Observe("registrar_requested", {plugin_name});
  // One registrar per plugin name, made on first request. Held in a unique_ptr, so the returned
  // pointer stays valid as the map grows, until Retire clears the map.
  std::unique_ptr<FlutterDesktopPluginRegistrar>& registrar =
      registrars_[plugin_name];
  if (!registrar) {
    registrar.reset(new FlutterDesktopPluginRegistrar{this, plugin_name});
  }
  return registrar.get();
}

void FlutterDesktopEngine::ReloadSystemFonts() {
  ++counters_.system_font_reloads;
  Observe("fonts_reloaded", {std::to_string(counters_.system_font_reloads)});
}

void FlutterDesktopEngine::SetNextFrameCallback(VoidCallback callback,
                                                void* user_data) {
  next_frame_callback_ = callback;
  next_frame_user_data_ = user_data;
}

void FlutterDesktopEngine::RecordConsumedMessage(UINT message) {
  ++counters_.messages_consumed;
  char text[16];
  // Printed with at least four hex digits, so 0x1D is reported as "0x001D". The buffer fits the
  // widest 32-bit value.
  std::snprintf(text, sizeof(text), "0x%04X", message);
  Observe("message_consumed", {text});
}

void FlutterDesktopEngine::RecordPluginRegistration(
    const FlutterDesktopPluginRegistrar& registrar, const char* function_name) {
  ++counters_.plugin_registrations;
  Observe("plugin_registered",
          {registrar.plugin_name, function_name ? function_name : ""});
}

void FlutterDesktopEngine::OnHostMessage(const std::string& channel,
                                         const uint8_t* data, size_t size,
                                         uint64_t reply_token) {
#ifdef OSTREL_LATENCY_PROBE
  // Stamped before anything of the stand-in's own work on the message.
  std::vector<std::string> latency = flutter_standin::LatencyProbeDetails();
#endif
  // The view sees every host message, whether or not a bridge exists.
  if (view_ != nullptr) view_->AddHostMessage(data, size);
  // Device events also update the controller list, and the view is given the full set of lines
  // again.
  if (channel == flutter_standin::kDevicesChannel) {
    controllers_.Apply(data, size);
    if (view_ != nullptr) view_->SetControllers(controllers_.Lines());
  }
  if (bridge_ == nullptr) {
    // Nobody plays the Dart side, so nobody listens: an empty answer, as for
    // a channel without a handler there.
    if (reply_token != 0) messenger_->Answer(reply_token, nullptr, 0);
    return;
  }
  // The fields are the channel, the raw bytes and the token in decimal, the form Answer later
  // parses back.
  bridge_->Send(
      Frame{FrameKind::kHostMessage,
            {channel, std::string(reinterpret_cast<const char*>(data), size),
             std::to_string(reply_token)}});
#ifdef OSTREL_LATENCY_PROBE
  Observe("latency_probe", std::move(latency));
#endif
}

void FlutterDesktopEngine::OnHandlerChanged(const std::string& channel,
                                            bool installed) {
  Observe("handler_set", {channel, installed ? "1" : "0"});
  // Queues only without a bridge, and only when a handler is installed for one of the two controls
  // channels.
  if (bridge_ == nullptr && installed &&
      (channel == flutter_standin::kManualControlsChannel ||
       channel == flutter_standin::kDevicesChannel)) {
    // Called from inside the host's handler installation: the listen goes
    // out with the next frame.
    channels_to_listen_.push_back(channel);
  }
}

void FlutterDesktopEngine::OnResponseRefused() {
  std::cerr << "Flutter stand-in: a message was answered twice, or with a "
               "handle it never had; the answer is dropped."
            << std::endl;
  Observe("response_refused");
}

void FlutterDesktopEngine::OnEventListed(const std::string& line) {
  Observe("view_line", {line});
}

void FlutterDesktopEngine::OnFrameDrawn(int frame_number) {
  if (frame_number == 1) Observe("first_frame");
  // The method call "listen" without arguments, in the standard method codec.
  static const uint8_t kListen[] = {0x07, 0x06, 'l', 'i', 's',
                                    't',  'e',  'n', 0x00};
  // The queue is swapped out first, so a handler installed during a delivery queues for the next
  // frame instead of changing this loop. Replies to these calls are discarded.
  for (const std::string& channel : std::exchange(channels_to_listen_, {})) {
    messenger_->Deliver(channel, kListen, sizeof(kListen),
                        [](const uint8_t*, size_t) {});
  }
  if (next_frame_callback_ == nullptr) return;
  // Dropped before the call: the callback may install the next one.
  const VoidCallback callback = next_frame_callback_;
  void* const user_data = next_frame_user_data_;
  next_frame_callback_ = nullptr;
  next_frame_user_data_ = nullptr;
  ++counters_.next_frame_callbacks_run;
  Observe("next_frame_callback_run", {std::to_string(frame_number)});
  callback(user_data);
}

void FlutterDesktopEngine::OnBridgeFrame(const Frame& frame) {
  switch (frame.kind) {
    case FrameKind::kDeliver:
      Deliver(frame);
      return;
    case FrameKind::kAnswer:
      Answer(frame);
      return;
    case FrameKind::kCommand:
      RunCommand(frame);
      return;
    default:
      // The kind's own character is reported, so an unknown frame can be told apart.
      Observe("frame_refused", {std::string(1, static_cast<char>(frame.kind))});
      return;
  }
}

void FlutterDesktopEngine::Deliver(const Frame& frame) {
  // Expects three fields: a request id, a channel and the bytes.
  if (frame.fields.size() != 3) {
    Observe("frame_refused", {"D"});
    return;
  }
  const std::string& request_id = frame.fields[0];
  const std::string& channel = frame.fields[1];
  const std::string& bytes = frame.fields[2];
  flutter_standin::Bridge* const bridge = bridge_;
  // The bridge outlives every engine, so an answer that comes late still
  // finds it.
  const bool delivered = messenger_->Deliver(
      channel, reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(),
      [bridge, request_id](const uint8_t* data, size_t size) {
        bridge->Send(
            Frame{FrameKind::kReply,
                  {request_id, flutter_standin::kReplyAnswered,
                   std::string(reinterpret_cast<const char*>(data), size)}});
      });
  // With no handler on the channel, the bridge still gets a reply for the request id, marked as
  // having no handler and carrying no bytes.
  if (!delivered) {
    bridge_->Send(Frame{FrameKind::kReply,
                        {request_id, flutter_standin::kReplyNoHandler, ""}});
  }
}

void FlutterDesktopEngine::Answer(const Frame& frame) {
  unsigned long long token = 0;
  // Needs two fields, a token and the answer bytes. A wrong count, an unparsable token or a token
  // the messenger refuses all end in the same refusal.
  if (frame.fields.size() != 2 || !ParseNumber(frame.fields[0], &token) ||
      !messenger_->Answer(
          token, reinterpret_cast<const uint8_t*>(frame.fields[1].data()),
          frame.fields[1].size())) {
    Observe("frame_refused", {"A"});
  }
}

void FlutterDesktopEngine::RunCommand(const Frame& frame) {
  // "post_to_top_level", message, wparam, lparam: posts a window message to
  // the window that holds the view, as the system or a user would cause.
  unsigned long long message = 0, wparam = 0, lparam = 0;
  // A message above 0xFFFFFFFF is refused because UINT is 32 bits. "0x10" and "16" both name
  // message 16.
  if (frame.fields.size() != 4 || frame.fields[0] != "post_to_top_level" ||
      !ParseNumber(frame.fields[1], &message) ||
      !ParseNumber(frame.fields[2], &wparam) ||
      !ParseNumber(frame.fields[3], &lparam) || message > 0xFFFFFFFFull) {
    Observe("command_refused",
            {frame.fields.empty() ? std::string() : frame.fields[0]});
    return;
  }
  // The root ancestor of the view's window. With no view there is nowhere to post.
  HWND top_level =
      view_ != nullptr ? GetAncestor(view_->window(), GA_ROOT) : nullptr;
  if (top_level == nullptr ||
      !PostMessageW(top_level, static_cast<UINT>(message),
                    static_cast<WPARAM>(wparam), static_cast<LPARAM>(lparam))) {
    Observe("command_refused", {frame.fields[0]});
    return;
  }
  // Reported with the message as written in the frame, not as parsed.
  Observe("command_done", {frame.fields[0], frame.fields[1]});
}
