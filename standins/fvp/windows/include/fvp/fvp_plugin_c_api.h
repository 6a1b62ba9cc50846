// Registration entry of the video player plugin library fvp.dll.
#ifndef FVP_FVP_PLUGIN_C_API_H_
#define FVP_FVP_PLUGIN_C_API_H_

#include <flutter_plugin_registrar.h>

#ifdef FVP_PLUGIN_IMPLEMENTATION
#define FVP_PLUGIN_EXPORT __declspec(dllexport)
#else
#define FVP_PLUGIN_EXPORT __declspec(dllimport)
#endif

#if defined(__cplusplus)
extern "C" {
#endif

FVP_PLUGIN_EXPORT void FvpPluginCApiRegisterWithRegistrar(
    FlutterDesktopPluginRegistrarRef registrar);

#if defined(__cplusplus)
}  // extern "C"
#endif

#endif  // FVP_FVP_PLUGIN_C_API_H_
