// Forced into every product source of the Windows build
// (cmake/OstrelWarnings.cmake). Without NOMINMAX, the Windows SDK's
// <windows.h> defines min and max as function-like macros, and std::min(a, b),
// std::max(a, b) and numeric_limits<T>::max() stop compiling with MSVC.
// mingw's <windows.h> leaves those macros out of C++, and libstdc++ undefines
// them, so such a target would still build here: it fails here instead.
#ifndef NOMINMAX
#error "Product code is built with NOMINMAX, as a Flutter app's runner is."
#endif
