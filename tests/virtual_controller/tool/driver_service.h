// The kernel-driver services that load ostrel_vhid.sys into Wine's device
// host: kServiceName, the minidriver, and kXinputBusServiceName, the bus of
// XInput pads. Each function takes one of the two names.
#ifndef TESTS_VIRTUAL_CONTROLLER_TOOL_DRIVER_SERVICE_H_
#define TESTS_VIRTUAL_CONTROLLER_TOOL_DRIVER_SERVICE_H_

#include <string>

namespace vhid {

// Creates the service for the driver image at `image_path` (a Windows
// path), or points an existing one at it.
bool InstallDriverService(const wchar_t* service_name,
                          const std::wstring& image_path, std::string* error);

// Starts the service, which enumerates the root devices assigned to it. If
// it runs already, asks Wine's device host to enumerate them again so that
// a device registered since is started.
bool StartDriverService(const wchar_t* service_name, std::string* error);

// Stops and deletes the service. Succeeds when there is none.
bool RemoveDriverService(const wchar_t* service_name, std::string* error);

bool DriverServiceExists(const wchar_t* service_name);

}  // namespace vhid

#endif  // TESTS_VIRTUAL_CONTROLLER_TOOL_DRIVER_SERVICE_H_
