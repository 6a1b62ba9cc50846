// Stand-in for the video player plugin. The application's video features are
// out of reach here; what matters to the host is that its registrant calls
// this function with the registrar of "FvpPluginCApi", so the call is
// recorded with the embedding, where tests can see it.
#include "fvp/fvp_plugin_c_api.h"

#include <flutter_standin.h>

void FvpPluginCApiRegisterWithRegistrar(
    FlutterDesktopPluginRegistrarRef registrar) {
  FlutterDesktopStandinRecordPluginRegistration(
      registrar, "FvpPluginCApiRegisterWithRegistrar");
}
