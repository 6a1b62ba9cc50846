/*
 * Gives the FvpPluginCApi plugin a registrar from the engine's registry.
 */
#include "flutter/generated_plugin_registrant.h"

#include <fvp/fvp_plugin_c_api.h>

void RegisterPlugins(flutter::PluginRegistry* registry) {
  FvpPluginCApiRegisterWithRegistrar(
      registry->GetRegistrarForPlugin("FvpPluginCApi"));
}
