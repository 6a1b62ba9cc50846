// The module that holds the stand-in's window classes and procedures.
#ifndef STANDINS_FLUTTER_WINDOWS_ENGINE_MODULE_INSTANCE_H_
#define STANDINS_FLUTTER_WINDOWS_ENGINE_MODULE_INSTANCE_H_

#include <windows.h>

extern "C" IMAGE_DOS_HEADER __ImageBase;

namespace flutter_standin {

// The DLL itself rather than the executable, so that window classes are
// registered under the module whose code runs them.
inline HINSTANCE ModuleInstance() {
  return reinterpret_cast<HINSTANCE>(&__ImageBase);
}

}  // namespace flutter_standin

#endif  // STANDINS_FLUTTER_WINDOWS_ENGINE_MODULE_INSTANCE_H_
