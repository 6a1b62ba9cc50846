// The mapping-file seam on Windows: paths from GetModuleFileNameW and the
// environment, read with the wide-character file calls, so that a folder
// name outside the ANSI code page still works.
#include <windows.h>

#include <algorithm>

#include "platform/mapping_file_api.h"

namespace {

static_assert(sizeof(wchar_t) == sizeof(char16_t), "UTF-16 wide characters");

constexpr char16_t kFileName[] = u"gamecontrollerdb.txt";
// Longer than any path Windows accepts.
constexpr DWORD kMaxPathUnits = 32768;

const wchar_t* Wide(const std::u16string& text) {
  return reinterpret_cast<const wchar_t*>(text.c_str());
}

// The folder of the running executable, with its trailing separator; empty
// when it cannot be had.
std::u16string ExecutableFolder() {
  std::u16string path(MAX_PATH, u'\0');
  for (;;) {
    const DWORD size = static_cast<DWORD>(path.size());
    const DWORD length =
        GetModuleFileNameW(nullptr, reinterpret_cast<wchar_t*>(&path[0]), size);
    if (length == 0) return {};
    if (length < size) {
      path.resize(length);
      break;
    }
    // Cut short: try again with more room.
    if (size >= kMaxPathUnits) return {};
    path.resize(size * 2);
  }
  const std::size_t separator = path.find_last_of(u"\\/");
  return separator == std::u16string::npos ? std::u16string()
                                           : path.substr(0, separator + 1);
}

// The variable's value; empty when it is not set (or set to nothing).
std::u16string Environment(const wchar_t* name) {
  const DWORD size = GetEnvironmentVariableW(name, nullptr, 0);
  if (size == 0 || size > kMaxPathUnits) return {};
  std::u16string value(size, u'\0');
  const DWORD length = GetEnvironmentVariableW(
      name, reinterpret_cast<wchar_t*>(&value[0]), size);
  if (length == 0 || length >= size) return {};
  value.resize(length);
  return value;
}

class WindowsMappingFileApi final : public MappingFileApi {
 public:
  std::vector<MappingFileLocation> Locations() override {
    std::vector<MappingFileLocation> locations;
    const std::u16string folder = ExecutableFolder();
    if (!folder.empty()) {
      locations.push_back({"beside the exe", folder + kFileName});
    }
    const std::u16string local = Environment(L"LOCALAPPDATA");
    if (!local.empty()) {
      locations.push_back(
          {"%LOCALAPPDATA%\\Ostrel", local + u"\\Ostrel\\" + kFileName});
    }
    const std::u16string named = Environment(L"OSTREL_GAMECONTROLLERDB");
    if (!named.empty()) {
      locations.push_back({"OSTREL_GAMECONTROLLERDB", named});
    }
    return locations;
  }

  ReadResult Read(const std::u16string& path, std::size_t max_bytes,
                  std::string* contents, bool* more) override {
    contents->clear();
    *more = false;
    const HANDLE file =
        CreateFileW(Wide(path), GENERIC_READ,
                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
      const DWORD error = GetLastError();
      return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND
                 ? ReadResult::kMissing
                 : ReadResult::kFailed;
    }
    // Room for the file as it is, and one byte more, which tells whether
    // it goes on; grown should it grow meanwhile, up to one byte beyond the
    // bound. A file of a few kilobytes then costs a few kilobytes, not the
    // bound's 4 MiB cleared and paged in.
    std::size_t room = max_bytes + 1;
    LARGE_INTEGER size{};
    if (GetFileSizeEx(file, &size) && size.QuadPart >= 0 &&
        static_cast<unsigned long long>(size.QuadPart) < max_bytes) {
      room = static_cast<std::size_t>(size.QuadPart) + 1;
    }
    contents->resize(room);
    std::size_t filled = 0;
    bool failed = false;
    for (;;) {
      if (filled == contents->size()) {
        if (filled > max_bytes) break;
        contents->resize(std::min(filled * 2, max_bytes + 1));
      }
      const DWORD wanted = static_cast<DWORD>(
          std::min<std::size_t>(contents->size() - filled, 1 << 20));
      DWORD got = 0;
      if (!ReadFile(file, &(*contents)[filled], wanted, &got, nullptr)) {
        failed = true;
        break;
      }
      if (got == 0) break;
      filled += got;
    }
    CloseHandle(file);
    if (failed) {
      contents->clear();
      return ReadResult::kFailed;
    }
    *more = filled > max_bytes;
    contents->resize(*more ? max_bytes : filled);
    return ReadResult::kRead;
  }
};

}  // namespace

MappingFileApi& DefaultMappingFileApi() {
  static WindowsMappingFileApi api;
  return api;
}
