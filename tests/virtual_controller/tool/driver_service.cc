/*
 * Manages the Service Control Manager entries for the driver. Install creates or reconfigures a
 * demand-start kernel-driver service in Wine's plug-and-play load-order group. Start launches the
 * service or asks a running one to re-enumerate, and remove stops it, waits for it to stop and
 * deletes it. Each function opens its own manager handle, and ScopedService closes every handle on
 * return, so no state is kept between calls.
 */
#include "driver_service.h"

#include <windows.h>

#include <cwchar>

#include "../driver/vhid_protocol.h"
#include "win_util.h"

namespace vhid {
namespace {

// Drivers of one load-order group share one device-host process, and hidclass
// keeps its state per process: joining the group of Wine's own bus drivers
// puts our minidriver next to the hidclass that Wine's raw input is fed from.
constexpr wchar_t kLoadOrderGroup[] = L"WinePlugPlay";

// Wine's device host treats this user-defined control code as "enumerate
// the root devices of this driver again".
constexpr DWORD kControlReenumerateRootDevices = 128;

// Upper bound for RemoveDriverService's wait for SERVICE_STOPPED; it is also printed in seconds in
// the timeout message.
constexpr DWORD kStopTimeoutMs = 15000;

// Owns one SC_HANDLE from OpenSCManager, OpenService or CreateService and closes it on
// destruction. Copying is deleted so that a handle is closed only once.
class ScopedService {
 public:
  explicit ScopedService(SC_HANDLE handle) : handle_(handle) {}
  ~ScopedService() {
    if (handle_ != nullptr) CloseServiceHandle(handle_);
  }
  ScopedService(const ScopedService&) = delete;
  ScopedService& operator=(const ScopedService&) = delete;
  SC_HANDLE get() const { return handle_; }
  explicit operator bool() const { return handle_ != nullptr; }

 private:
  SC_HANDLE handle_;
};

// Reads the current state. Returns false when the query itself fails, which RemoveDriverService's
// wait treats the same as not yet stopped.
bool QueryState(SC_HANDLE service, DWORD* state) {
  SERVICE_STATUS status = {};
  if (!QueryServiceStatus(service, &status)) return false;
  *state = status.dwCurrentState;
  return true;
}

// Display names must differ between services too.
const wchar_t* DisplayName(const wchar_t* service_name) {
  // Exact, case-sensitive match: the XInput bus name gets its own display name and every other
  // name gets the other one.
  return std::wcscmp(service_name, kXinputBusServiceName) == 0
             ? L"Ostrel virtual XInput pads"
             : L"Ostrel virtual game controllers";
}

}  // namespace

bool InstallDriverService(const wchar_t* service_name,
                          const std::wstring& image_path, std::string* error) {
  ScopedService manager(
      OpenSCManagerW(nullptr, nullptr, SC_MANAGER_ALL_ACCESS));
  if (!manager) {
    *error = Win32Error("OpenSCManager", GetLastError());
    return false;
  }
  ScopedService service(
      OpenServiceW(manager.get(), service_name, SERVICE_ALL_ACCESS));
  // An existing service is rewritten in full rather than with SERVICE_NO_CHANGE. A service left
  // with another type, start mode, image or group is brought back to these values.
  if (service) {
    if (!ChangeServiceConfigW(service.get(), SERVICE_KERNEL_DRIVER,
                              SERVICE_DEMAND_START, SERVICE_ERROR_NORMAL,
                              image_path.c_str(), kLoadOrderGroup, nullptr,
                              nullptr, nullptr, nullptr, nullptr)) {
      *error = Win32Error("ChangeServiceConfig", GetLastError());
      return false;
    }
    return true;
  }
  // Only a missing service leads to creation; any other OpenService failure, such as lack of
  // access, is reported.
  if (GetLastError() != ERROR_SERVICE_DOES_NOT_EXIST) {
    *error = Win32Error("OpenService", GetLastError());
    return false;
  }
  ScopedService created(CreateServiceW(
      manager.get(), service_name, DisplayName(service_name),
      SERVICE_ALL_ACCESS, SERVICE_KERNEL_DRIVER, SERVICE_DEMAND_START,
      SERVICE_ERROR_NORMAL, image_path.c_str(), kLoadOrderGroup, nullptr,
      nullptr, nullptr, nullptr));
  if (!created) {
    *error = Win32Error("CreateService", GetLastError());
    return false;
  }
  return true;
}

bool StartDriverService(const wchar_t* service_name, std::string* error) {
  ScopedService manager(OpenSCManagerW(nullptr, nullptr, SC_MANAGER_CONNECT));
  if (!manager) {
    *error = Win32Error("OpenSCManager", GetLastError());
    return false;
  }
  ScopedService service(OpenServiceW(
      manager.get(), service_name,
      SERVICE_START | SERVICE_QUERY_STATUS | SERVICE_USER_DEFINED_CONTROL));
  if (!service) {
    *error = Win32Error("OpenService", GetLastError());
    return false;
  }
  // A fresh start enumerates the root devices by itself, so only the already-running case needs
  // the re-enumerate control below.
  if (StartServiceW(service.get(), 0, nullptr)) return true;
  if (GetLastError() != ERROR_SERVICE_ALREADY_RUNNING) {
    *error = Win32Error("StartService", GetLastError());
    return false;
  }
  SERVICE_STATUS status = {};
  // This custom control code needs SERVICE_USER_DEFINED_CONTROL, which is why that right was
  // requested when opening the service.
  if (!ControlService(service.get(), kControlReenumerateRootDevices, &status)) {
    *error = Win32Error("ControlService(re-enumerate)", GetLastError());
    return false;
  }
  return true;
}

bool RemoveDriverService(const wchar_t* service_name, std::string* error) {
  ScopedService manager(
      OpenSCManagerW(nullptr, nullptr, SC_MANAGER_ALL_ACCESS));
  if (!manager) {
    *error = Win32Error("OpenSCManager", GetLastError());
    return false;
  }
  ScopedService service(
      OpenServiceW(manager.get(), service_name, SERVICE_ALL_ACCESS));
  if (!service) {
    if (GetLastError() == ERROR_SERVICE_DOES_NOT_EXIST) return true;
    *error = Win32Error("OpenService", GetLastError());
    return false;
  }
  SERVICE_STATUS status = {};
  // A service that is not running counts as stopped, so removal also works on an installed but
  // idle service.
  if (!ControlService(service.get(), SERVICE_CONTROL_STOP, &status) &&
      GetLastError() != ERROR_SERVICE_NOT_ACTIVE) {
    *error = Win32Error("ControlService(stop)", GetLastError());
    return false;
  }
  const bool stopped = WaitUntil(
      [&] {
        DWORD state = 0;
        return QueryState(service.get(), &state) && state == SERVICE_STOPPED;
      },
      kStopTimeoutMs);
  if (!stopped) {
    *error = "the driver service did not stop within " +
             std::to_string(kStopTimeoutMs / 1000) + " s";
    return false;
  }
  // ERROR_SERVICE_MARKED_FOR_DELETE means the service is already pending deletion, which is
  // accepted as success.
  if (!DeleteService(service.get()) &&
      GetLastError() != ERROR_SERVICE_MARKED_FOR_DELETE) {
    *error = Win32Error("DeleteService", GetLastError());
    return false;
  }
  return true;
}

bool DriverServiceExists(const wchar_t* service_name) {
  ScopedService manager(OpenSCManagerW(nullptr, nullptr, SC_MANAGER_CONNECT));
  // Any failure, including lack of access to the manager, reads as no service.
  if (!manager) return false;
  ScopedService service(
      OpenServiceW(manager.get(), service_name, SERVICE_QUERY_STATUS));
  return static_cast<bool>(service);
}

}  // namespace vhid
