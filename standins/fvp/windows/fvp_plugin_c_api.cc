// Stand-in for the video player plugin. The application's video features are
// out of reach here; what matters to the host is that its registrant calls
// this function with the registrar of "FvpPluginCApi". The stand-in
// embedding records the call where tests can see it; an embedding without
// that record (a real SDK's DLL) is simply not told.
#include "include/fvp/fvp_plugin_c_api.h"

#include <windows.h>

namespace {

using RecordRegistration = void (*)(FlutterDesktopPluginRegistrarRef,
                                    const char*);

RecordRegistration FindRegistrationRecord() {
  HMODULE embedding = ::GetModuleHandleW(L"flutter_windows.dll");
  if (embedding == nullptr) return nullptr;
  return reinterpret_cast<RecordRegistration>(
      reinterpret_cast<void*>(::GetProcAddress(
          embedding, "FlutterDesktopStandinRecordPluginRegistration")));
}

}  // namespace

void FvpPluginCApiRegisterWithRegistrar(
    FlutterDesktopPluginRegistrarRef registrar) {
  if (RecordRegistration record = FindRegistrationRecord()) {
    record(registrar, "FvpPluginCApiRegisterWithRegistrar");
  }
}
