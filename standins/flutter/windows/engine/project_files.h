// Where the engine finds the Dart project's files, and whether they are the
// ones the stand-in can run.
#ifndef STANDINS_FLUTTER_WINDOWS_ENGINE_PROJECT_FILES_H_
#define STANDINS_FLUTTER_WINDOWS_ENGINE_PROJECT_FILES_H_

#include <string>

namespace flutter_standin {

// First lines of the placeholder files that the build lays out in "data".
inline constexpr char kIcuDataMagic[] = "OSTREL STAND-IN ICU DATA";
inline constexpr char kAotLibraryMagic[] = "OSTREL STAND-IN AOT LIBRARY";
// A Debug build's Dart code: the kernel in the asset folder, no app.so.
inline constexpr char kKernelBlobMagic[] = "OSTREL STAND-IN KERNEL BLOB";
inline constexpr wchar_t kKernelBlobName[] = L"kernel_blob.bin";
// The asset bundle is recognised by this file inside it.
inline constexpr wchar_t kAssetManifestName[] = L"AssetManifest.json";

struct ProjectPaths {
  std::wstring assets;
  std::wstring icu_data;
  std::wstring aot_library;
};

// The folder of the running executable, without a trailing separator.
std::wstring ExecutableFolder();

// Makes |path| absolute without looking at the current directory: a fully
// qualified path ("C:\x", "\\server\share\x") stays as it is, a path rooted
// on the current drive ("\x") goes on the drive of |base_folder|, and any
// other path is taken relative to |base_folder|. A drive-relative path
// ("C:x") depends on a per-drive current directory and yields an empty
// result, as does an empty |path|. "." and ".." are folded.
std::wstring ResolveProjectPath(const std::wstring& path,
                                const std::wstring& base_folder);

// Empty when the three files are the stand-in's placeholders; otherwise a
// sentence naming the first file that is missing or not recognised.
std::string CheckProjectFiles(const ProjectPaths& paths);

// UTF-16 to UTF-8 for messages; unpaired surrogates become U+FFFD.
std::string ToUtf8(const std::wstring& text);

}  // namespace flutter_standin

#endif  // STANDINS_FLUTTER_WINDOWS_ENGINE_PROJECT_FILES_H_
