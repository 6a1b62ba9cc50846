// Registration entry of the probe plugin, a test fixture.
#ifndef OSTREL_PROBE_OSTREL_PROBE_PLUGIN_C_API_H_
#define OSTREL_PROBE_OSTREL_PROBE_PLUGIN_C_API_H_

#include <flutter_plugin_registrar.h>

#ifdef FLUTTER_PLUGIN_IMPL
#define OSTREL_PROBE_EXPORT __declspec(dllexport)
#else
#define OSTREL_PROBE_EXPORT __declspec(dllimport)
#endif

#if defined(__cplusplus)
extern "C" {
#endif

OSTREL_PROBE_EXPORT void OstrelProbePluginCApiRegisterWithRegistrar(
    FlutterDesktopPluginRegistrarRef registrar);

#if defined(__cplusplus)
}  // extern "C"
#endif

#endif  // OSTREL_PROBE_OSTREL_PROBE_PLUGIN_C_API_H_
