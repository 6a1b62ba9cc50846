// The probe plugin tells the stand-in embedding that it was registered, and
// with which registrar, and goes through the client wrapper's plugin
// registrar as a real plugin would.
#include "include/ostrel_probe/ostrel_probe_plugin_c_api.h"

#include <flutter/plugin_registrar.h>
#include <windows.h>

namespace {

using RecordRegistration = void (*)(FlutterDesktopPluginRegistrarRef,
                                    const char*);

}  // namespace

void OstrelProbePluginCApiRegisterWithRegistrar(
    FlutterDesktopPluginRegistrarRef registrar) {
  // Built on the wrapper's plugin library, as a plugin with channels is.
  flutter::PluginRegistrar wrapped(registrar);
  HMODULE embedding = ::GetModuleHandleW(L"flutter_windows.dll");
  if (embedding == nullptr) return;
  auto record = reinterpret_cast<RecordRegistration>(
      reinterpret_cast<void*>(::GetProcAddress(
          embedding, "FlutterDesktopStandinRecordPluginRegistration")));
  if (record != nullptr) {
    record(registrar, "OstrelProbePluginCApiRegisterWithRegistrar");
  }
}
