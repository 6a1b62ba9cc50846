// The Dart project that an engine runs: where its files are and how it starts.
#ifndef FLUTTER_DART_PROJECT_H_
#define FLUTTER_DART_PROJECT_H_

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace flutter {

enum class GpuPreference {
  NoPreference,
  LowPowerPreference,
};

enum class UIThreadPolicy {
  Default,
  RunOnPlatformThread,
  RunOnSeparateThread,
};

class DartProject {
 public:
  // |path| is the folder that holds flutter_assets, icudtl.dat and app.so. A
  // relative folder is taken from the executable's folder by the engine.
  explicit DartProject(const std::wstring& path)
      : DartProject(path + L"\\flutter_assets", path + L"\\icudtl.dat",
                    path + L"\\app.so") {}

  // The three files named one by one.
  DartProject(const std::wstring& assets_path,
              const std::wstring& icu_data_path,
              const std::wstring& aot_library_path)
      : assets_path_(assets_path),
        icu_data_path_(icu_data_path),
        aot_library_path_(aot_library_path) {}

  ~DartProject() = default;

  // Empty (the default entry point) until set. An empty |entrypoint| is
  // ignored: an earlier one stays.
  void set_dart_entrypoint(const std::string& entrypoint) {
    if (entrypoint.empty()) return;
    dart_entrypoint_ = entrypoint;
  }
  const std::string& dart_entrypoint() const { return dart_entrypoint_; }

  // UTF-8 strings.
  void set_dart_entrypoint_arguments(std::vector<std::string> arguments) {
    dart_entrypoint_arguments_ = std::move(arguments);
  }
  const std::vector<std::string>& dart_entrypoint_arguments() const {
    return dart_entrypoint_arguments_;
  }

  void set_gpu_preference(GpuPreference preference) {
    gpu_preference_ = preference;
  }
  GpuPreference gpu_preference() const { return gpu_preference_; }

  void set_ui_thread_policy(UIThreadPolicy policy) {
    ui_thread_policy_ = policy;
  }
  UIThreadPolicy ui_thread_policy() const { return ui_thread_policy_; }

 private:
  friend class FlutterEngine;

  const std::wstring& assets_path() const { return assets_path_; }
  const std::wstring& icu_data_path() const { return icu_data_path_; }
  const std::wstring& aot_library_path() const { return aot_library_path_; }
  int32_t reserved_setting() const { return reserved_setting_; }

  std::wstring assets_path_;
  std::wstring icu_data_path_;
  std::wstring aot_library_path_;
  std::string dart_entrypoint_;
  std::vector<std::string> dart_entrypoint_arguments_;
  GpuPreference gpu_preference_ = GpuPreference::NoPreference;
  UIThreadPolicy ui_thread_policy_ = UIThreadPolicy::Default;
  // Newer SDKs carry a third setting here; it is copied with the project and
  // handed to the engine unchanged.
  int32_t reserved_setting_ = 0;
};

}  // namespace flutter

#endif  // FLUTTER_DART_PROJECT_H_
