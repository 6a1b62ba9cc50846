// What the Windows SDK's <windows.h> does to C++ code unless NOMINMAX is
// defined: min and max become function-like macros, and std::min(a, b),
// std::max(a, b) and numeric_limits<T>::max() stop compiling. mingw's headers
// leave the macros out of C++, so the Windows build forces this file into
// every product source (cmake/OstrelWarnings.cmake) to fail where MSVC
// would.
#ifndef NOMINMAX
#ifndef max
#define max(a, b) (((a) > (b)) ? (a) : (b))
#endif
#ifndef min
#define min(a, b) (((a) < (b)) ? (a) : (b))
#endif
#endif
