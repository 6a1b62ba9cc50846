// Export and import of the embedding's C functions.
#ifndef FLUTTER_EXPORT_H_
#define FLUTTER_EXPORT_H_

#ifndef FLUTTER_EXPORT
#ifdef FLUTTER_DESKTOP_LIBRARY
#define FLUTTER_EXPORT __declspec(dllexport)
#else
#define FLUTTER_EXPORT __declspec(dllimport)
#endif
#endif

#endif  // FLUTTER_EXPORT_H_
