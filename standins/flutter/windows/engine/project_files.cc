#include "engine/project_files.h"

#include <windows.h>

#include <cstdio>
#include <cwctype>
#include <vector>

namespace flutter_standin {
namespace {

bool IsSeparator(wchar_t c) { return c == L'\\' || c == L'/'; }

bool HasDriveLetter(const std::wstring& path) {
  return path.size() >= 2 && path[1] == L':' && std::iswalpha(path[0]);
}

// Folds "." and ".." lexically; never climbs above |root_length| characters,
// the "C:\" or "\\server\share\" part that a path cannot leave.
std::wstring Normalize(const std::wstring& path, size_t root_length) {
  std::vector<std::wstring> parts;
  std::wstring part;
  auto flush = [&] {
    // With root length 3, "C:\a\.\b\..\c" keeps the parts a and c and gives "C:\a\c". A ".." with
    // nothing left to pop is dropped, so "C:\..\x" gives "C:\x".
    if (part == L"..") {
      if (!parts.empty()) parts.pop_back();
    } else if (!part.empty() && part != L".") {
      parts.push_back(part);
    }
    part.clear();
  };
  for (size_t i = root_length; i < path.size(); ++i) {
    if (IsSeparator(path[i])) {
      flush();
    } else {
      part.push_back(path[i]);
    }
  }
  flush();
  // Only the root keeps its original characters, with its forward slashes turned into backslashes;
  // empty parts from doubled separators were already dropped.
  std::wstring out = path.substr(0, root_length);
  for (auto& c : out) {
    if (c == L'/') c = L'\\';
  }
  for (size_t i = 0; i < parts.size(); ++i) {
    if (i > 0) out += L'\\';
    out += parts[i];
  }
  return out;
}

// Length of the root of a fully qualified path, or 0 when it is not one.
size_t QualifiedRootLength(const std::wstring& path) {
  if (HasDriveLetter(path) && path.size() >= 3 && IsSeparator(path[2])) {
    return 3;
  }
  if (path.size() >= 2 && IsSeparator(path[0]) && IsSeparator(path[1])) {
    // \\server\share\ is the root of a UNC path.
    size_t at = 2;
    // Skips the server name and then the share name, each with one separator. "\\srv\share\dir"
    // has a root of 2 + 4 + 6 = 12 characters, and without a share the root ends at the end of the
    // path.
    for (int component = 0; component < 2; ++component) {
      while (at < path.size() && !IsSeparator(path[at])) ++at;
      if (at < path.size()) ++at;
    }
    return at;
  }
  return 0;
}

std::wstring JoinOnto(const std::wstring& base, const std::wstring& path) {
  if (base.empty()) return path;
  return IsSeparator(base.back()) ? base + path : base + L'\\' + path;
}

// Reads up to the first line break; false when the file cannot be opened.
bool ReadFirstLine(const std::wstring& path, std::string* line) {
  FILE* file = _wfopen(path.c_str(), L"rb");
  if (file == nullptr) return false;
  line->clear();
  int c;
  // At most 256 bytes are kept, which is enough for a placeholder line; a trailing carriage return
  // from a CRLF file is dropped next.
  while ((c = std::fgetc(file)) != EOF && c != '\n' && line->size() < 256) {
    line->push_back(static_cast<char>(c));
  }
  std::fclose(file);
  if (!line->empty() && line->back() == '\r') line->pop_back();
  return true;
}

bool IsFolder(const std::wstring& path) {
  const DWORD attributes = GetFileAttributesW(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES &&
         (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

bool IsFile(const std::wstring& path) {
  const DWORD attributes = GetFileAttributesW(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES &&
         (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

std::string CheckPlaceholder(const std::wstring& path, const char* magic,
                             const char* what) {
  std::string line;
  if (!IsFile(path) || !ReadFirstLine(path, &line)) {
    return std::string(what) + " " + ToUtf8(path) + " is missing";
  }
  if (line != magic) {
    return std::string(what) + " " + ToUtf8(path) +
           " is not the stand-in's placeholder";
  }
  return {};
}

}  // namespace

std::string ToUtf8(const std::wstring& text) {
  if (text.empty()) return {};
  // The first call measures the UTF-8 size and the second fills a buffer of that size; a failed
  // conversion gives an empty string.
  const int size = WideCharToMultiByte(CP_UTF8, 0, text.data(),
                                       static_cast<int>(text.size()), nullptr,
                                       0, nullptr, nullptr);
  if (size <= 0) return {};
  std::string out(static_cast<size_t>(size), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()),
                      out.data(), size, nullptr, nullptr);
  return out;
}

std::wstring ExecutableFolder() {
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length = GetModuleFileNameW(nullptr, path.data(),
                                            static_cast<DWORD>(path.size()));
    if (length == 0) return {};
    // A length equal to the buffer size means the name was cut short, so the buffer doubles and
    // the call repeats.
    if (length < path.size()) {
      path.resize(length);
      break;
    }
    path.resize(path.size() * 2);
  }
  const size_t slash = path.find_last_of(L"\\/");
  return slash == std::wstring::npos ? std::wstring() : path.substr(0, slash);
}

std::wstring ResolveProjectPath(const std::wstring& path,
                                const std::wstring& base_folder) {
  if (path.empty()) return {};
  if (const size_t root = QualifiedRootLength(path); root > 0) {
    return Normalize(path, root);
  }
  // A drive letter with no separator after it, such as "C:foo", is relative to that drive's
  // current directory, so it is refused.
  if (HasDriveLetter(path)) {
    return {};
  }
  const size_t base_root = QualifiedRootLength(base_folder);
  // A relative path needs a fully qualified base; without one it cannot be resolved and comes back
  // empty.
  if (base_root == 0) return {};
  if (IsSeparator(path[0])) {
    // Rooted on "the current drive": the executable's drive, never the
    // drive of the current directory.
    return Normalize(base_folder.substr(0, base_root) + path.substr(1),
                     base_root);
  }
  return Normalize(JoinOnto(base_folder, path), base_root);
}

std::string CheckProjectFiles(const ProjectPaths& paths) {
  // The checks run in a fixed order, and the first failure is the message returned.
  if (paths.assets.empty() || paths.icu_data.empty() ||
      paths.aot_library.empty()) {
    return "a project path is empty or cannot be resolved";
  }
  if (!IsFolder(paths.assets)) {
    return "asset folder " + ToUtf8(paths.assets) + " is missing";
  }
  if (!IsFile(JoinOnto(paths.assets, kAssetManifestName))) {
    return "asset folder " + ToUtf8(paths.assets) + " has no " +
           ToUtf8(kAssetManifestName);
  }
  if (std::string problem =
          CheckPlaceholder(paths.icu_data, kIcuDataMagic, "ICU data file");
      !problem.empty()) {
    return problem;
  }
  // A Debug bundle has no app.so: the engine runs the kernel in the asset
  // folder instead.
  const std::wstring kernel = JoinOnto(paths.assets, kKernelBlobName);
  // The kernel is checked only when the AOT library file is absent and the kernel file exists;
  // otherwise the AOT library must be present with its placeholder.
  if (!IsFile(paths.aot_library) && IsFile(kernel)) {
    return CheckPlaceholder(kernel, kKernelBlobMagic, "kernel");
  }
  return CheckPlaceholder(paths.aot_library, kAotLibraryMagic, "AOT library");
}

}  // namespace flutter_standin
