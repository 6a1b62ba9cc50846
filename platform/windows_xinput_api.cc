// The XInput seam bound to xinput1_4.dll, loaded at run time: Windows 7 and
// some trimmed Windows images lack it, and the pads must keep working there.
#include <memory>
#include <string>

#include "platform/xinput_api.h"

namespace {

using GetStateFunction = DWORD(WINAPI*)(DWORD, XINPUT_STATE*);

class WindowsXInputApi final : public XInputApi {
 public:
  explicit WindowsXInputApi(const wchar_t* library_name)
      : library_name_(library_name) {}

  DWORD XInputGetState(DWORD user_index, XINPUT_STATE* state) override {
    if (!loaded_) Load();
    if (get_state_ == nullptr) return ERROR_DEVICE_NOT_CONNECTED;
    return get_state_(user_index, state);
  }

 private:
  void Load() {
    loaded_ = true;
    // The system folder only: a DLL of that name beside the executable or
    // in the working folder is never loaded in its place.
    HMODULE library = LoadLibraryExW(library_name_.c_str(), nullptr,
                                     LOAD_LIBRARY_SEARCH_SYSTEM32);
    if (library == nullptr) return;
    get_state_ = reinterpret_cast<GetStateFunction>(
        reinterpret_cast<void*>(GetProcAddress(library, "XInputGetState")));
  }

  const std::wstring library_name_;
  bool loaded_ = false;
  GetStateFunction get_state_ = nullptr;
};

}  // namespace

XInputApi& DefaultXInputApi() {
  static WindowsXInputApi api(L"xinput1_4.dll");
  return api;
}

std::unique_ptr<XInputApi> SystemXInputApi(const wchar_t* library_name) {
  return std::make_unique<WindowsXInputApi>(library_name);
}
