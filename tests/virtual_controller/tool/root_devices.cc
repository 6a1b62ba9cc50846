/*
 * Creates, finds and removes the root-enumerated device nodes the driver serves, through SetupAPI
 * and each node's device registry key. RegisterRootDevice creates a HID-class node named by
 * RootInstanceId, tags it with kHardwareIds, writes the plug parameters into its device key and
 * assigns the service last. ListOwnedDevices and RemoveRootDevice work from what that leaves
 * behind: a node is owned when its service or hardware ID matches. FindHidInterface goes the other
 * way, from an instance number to the path of the HID interface whose serial string matches it.
 */
#include "root_devices.h"

// clang-format off
#include <windows.h>
#include <setupapi.h>
#include <cfgmgr32.h>
#include <devguid.h>
// clang-format on
extern "C" {
#include <hidsdi.h>
}

#include <cwchar>

#include "../driver/vhid_protocol.h"
#include "win_util.h"

namespace vhid {
namespace {

// Tags our devices even before the service is assigned, so clean-up finds
// a registration that an interrupted plug left behind.
constexpr wchar_t kHardwareIds[] = L"OSTREL_VHID\0";

// Owns an HDEVINFO set and destroys it on destruction; SetupAPI signals failure with
// INVALID_HANDLE_VALUE, which valid() checks.
class DeviceInfoSet {
 public:
  explicit DeviceInfoSet(HDEVINFO set) : set_(set) {}
  ~DeviceInfoSet() {
    if (valid()) SetupDiDestroyDeviceInfoList(set_);
  }
  DeviceInfoSet(const DeviceInfoSet&) = delete;
  DeviceInfoSet& operator=(const DeviceInfoSet&) = delete;
  bool valid() const { return set_ != INVALID_HANDLE_VALUE; }
  HDEVINFO get() const { return set_; }

 private:
  HDEVINFO set_;
};

class RegKey {
 public:
  explicit RegKey(HKEY key) : key_(key) {}
  ~RegKey() {
    if (valid()) RegCloseKey(key_);
  }
  RegKey(const RegKey&) = delete;
  RegKey& operator=(const RegKey&) = delete;
  // Neither INVALID_HANDLE_VALUE, which the SetupDi key functions return on failure, nor a null
  // handle counts as a key, so neither is closed.
  bool valid() const { return key_ != INVALID_HANDLE_VALUE && key_ != nullptr; }
  HKEY get() const { return key_; }

 private:
  HKEY key_;
};

bool SetDword(HKEY key, const wchar_t* name, DWORD value, std::string* error) {
  const LSTATUS status =
      RegSetValueExW(key, name, 0, REG_DWORD,
                     reinterpret_cast<const BYTE*>(&value), sizeof(value));
  if (status != ERROR_SUCCESS) {
    *error = Win32Error("RegSetValueEx(" + Narrow(name) + ")",
                        static_cast<DWORD>(status));
    return false;
  }
  return true;
}

bool SetValue(HKEY key, const wchar_t* name, DWORD type, const void* data,
              DWORD size, std::string* error) {
  const LSTATUS status =
      RegSetValueExW(key, name, 0, type, static_cast<const BYTE*>(data), size);
  if (status != ERROR_SUCCESS) {
    *error = Win32Error("RegSetValueEx(" + Narrow(name) + ")",
                        static_cast<DWORD>(status));
    return false;
  }
  return true;
}

std::wstring StringProperty(HDEVINFO set, SP_DEVINFO_DATA* data,
                            DWORD property) {
  // One wchar_t less than the buffer is offered, so the zero-filled last element always ends the
  // string. Any failure, such as a missing property, gives an empty string.
  wchar_t buffer[512] = {};
  DWORD type = 0;
  if (!SetupDiGetDeviceRegistryPropertyW(
          set, data, property, &type, reinterpret_cast<BYTE*>(buffer),
          sizeof(buffer) - sizeof(wchar_t), nullptr)) {
    return std::wstring();
  }
  return buffer;  // the first string of a multi-string
}

bool IsOwned(HDEVINFO set, SP_DEVINFO_DATA* data) {
  const std::wstring service = StringProperty(set, data, SPDRP_SERVICE);
  // Case-insensitive, and only the first string of each property is compared. The hardware ID test
  // catches nodes whose service was never assigned.
  return _wcsicmp(service.c_str(), kServiceName) == 0 ||
         _wcsicmp(service.c_str(), kXinputBusServiceName) == 0 ||
         _wcsicmp(StringProperty(set, data, SPDRP_HARDWAREID).c_str(),
                  kHardwareIds) == 0;
}

bool ReadInstance(HDEVINFO set, SP_DEVINFO_DATA* data,
                  unsigned long* instance) {
  RegKey key(SetupDiOpenDevRegKey(set, data, DICS_FLAG_GLOBAL, 0, DIREG_DEV,
                                  KEY_READ));
  if (!key.valid()) return false;
  DWORD value = 0;
  DWORD size = sizeof(value);
  DWORD type = 0;
  // The value must exist and be a REG_DWORD; a value of another type is treated as missing.
  if (RegQueryValueExW(key.get(), kValueInstance, nullptr, &type,
                       reinterpret_cast<BYTE*>(&value),
                       &size) != ERROR_SUCCESS ||
      type != REG_DWORD) {
    return false;
  }
  *instance = value;
  return true;
}

std::wstring SerialOf(HANDLE device) {
  wchar_t serial[128] = {};
  // As in StringProperty, one wchar_t is held back so the result stays terminated. A failed query
  // gives an empty string, which never equals the wanted serial.
  if (!HidD_GetSerialNumberString(device, serial,
                                  sizeof(serial) - sizeof(wchar_t))) {
    return std::wstring();
  }
  return serial;
}

}  // namespace

std::wstring RootInstanceId(const PlugRequest& request) {
  wchar_t id[64];
  // There are three ID forms. XInput pads use a fixed device part, and other devices encode vendor
  // and product in hex, plus an IG_ part when they have an XInput interface number. Vendor 0x1234,
  // product 0xABCD, interface 0 and instance 3 give ROOT\VID_1234&PID_ABCD&IG_00\0003; the
  // instance is padded to four digits, not cut.
  if (request.xinput_pad) {
    std::swprintf(id, sizeof(id) / sizeof(id[0]),
                  L"ROOT\\OSTREL_VHID_XINPUT\\%04lu", request.instance);
    return id;
  }
  if (request.xinput_interface >= 0) {
    std::swprintf(id, sizeof(id) / sizeof(id[0]),
                  L"ROOT\\VID_%04X&PID_%04X&IG_%02d\\%04lu", request.vendor_id,
                  request.product_id, request.xinput_interface,
                  request.instance);
    return id;
  }
  std::swprintf(id, sizeof(id) / sizeof(id[0]),
                L"ROOT\\VID_%04X&PID_%04X\\%04lu", request.vendor_id,
                request.product_id, request.instance);
  return id;
}

bool RegisterRootDevice(const PlugRequest& request, std::string* error) {
  const GUID hid_class = GUID_DEVCLASS_HIDCLASS;
  DeviceInfoSet set(SetupDiCreateDeviceInfoList(&hid_class, nullptr));
  if (!set.valid()) {
    *error = Win32Error("SetupDiCreateDeviceInfoList", GetLastError());
    return false;
  }
  const std::wstring id = RootInstanceId(request);
  SP_DEVINFO_DATA data = {};
  data.cbSize = sizeof(data);
  // The instance ID names the node, so this fails when a node with the same ID already exists,
  // such as the same instance plugged twice.
  if (!SetupDiCreateDeviceInfoW(set.get(), id.c_str(), &hid_class, nullptr,
                                nullptr, 0, &data)) {
    *error = Win32Error("SetupDiCreateDeviceInfo(" + Narrow(id) + ")",
                        GetLastError());
    return false;
  }
  // The tag is set before registering, so any node that reaches the registry already carries the
  // hardware ID that IsOwned looks for.
  if (!SetupDiSetDeviceRegistryPropertyW(
          set.get(), &data, SPDRP_HARDWAREID,
          reinterpret_cast<const BYTE*>(kHardwareIds), sizeof(kHardwareIds))) {
    *error = Win32Error("SetupDiSetDeviceRegistryProperty(hardware id)",
                        GetLastError());
    return false;
  }
  if (!SetupDiRegisterDeviceInfo(set.get(), &data, 0, nullptr, nullptr,
                                 nullptr)) {
    *error = Win32Error("SetupDiRegisterDeviceInfo", GetLastError());
    return false;
  }
  {
    // This scope closes the device key before the service is assigned.
    RegKey key(SetupDiCreateDevRegKeyW(set.get(), &data, DICS_FLAG_GLOBAL, 0,
                                       DIREG_DEV, nullptr, nullptr));
    if (!key.valid()) {
      *error = Win32Error("SetupDiCreateDevRegKey", GetLastError());
      return false;
    }
    // The plug parameters go in under value names shared with the driver through vhid_protocol.h.
    // A failed write stops here and leaves a registered node with no service, which
    // ListOwnedDevices still finds by hardware ID.
    if (!SetDword(key.get(), kValueInstance, request.instance, error) ||
        !SetDword(key.get(), kValueVendorId, request.vendor_id, error) ||
        !SetDword(key.get(), kValueProductId, request.product_id, error) ||
        !SetDword(key.get(), kValueVersion, request.version, error) ||
        !SetValue(
            key.get(), kValueProduct, REG_SZ, request.product.c_str(),
            static_cast<DWORD>((request.product.size() + 1) * sizeof(wchar_t)),
            error) ||
        !SetDword(key.get(), kValueProductDelayMs, request.product_delay_ms,
                  error) ||
        !SetValue(key.get(), kValueDescriptor, REG_BINARY,
                  request.descriptor.data(),
                  static_cast<DWORD>(request.descriptor.size()), error)) {
      return false;
    }
  }
  // The service is assigned last, after every value is written. XInput pads go to the bus service
  // and every other device to the minidriver's.
  const wchar_t* service =
      request.xinput_pad ? kXinputBusServiceName : kServiceName;
  const DWORD service_size =
      static_cast<DWORD>((std::wcslen(service) + 1) * sizeof(wchar_t));
  if (!SetupDiSetDeviceRegistryPropertyW(set.get(), &data, SPDRP_SERVICE,
                                         reinterpret_cast<const BYTE*>(service),
                                         service_size)) {
    *error =
        Win32Error("SetupDiSetDeviceRegistryProperty(service)", GetLastError());
    return false;
  }
  return true;
}

bool ListOwnedDevices(std::vector<OwnedDevice>* devices, std::string* error) {
  DeviceInfoSet set(
      SetupDiGetClassDevsW(nullptr, L"ROOT", nullptr, DIGCF_ALLCLASSES));
  if (!set.valid()) {
    *error = Win32Error("SetupDiGetClassDevs(ROOT)", GetLastError());
    return false;
  }
  // The list is cleared first, so *devices holds only this call's nodes; the loop ends when
  // SetupDiEnumDeviceInfo runs out of indexes.
  devices->clear();
  SP_DEVINFO_DATA data = {};
  data.cbSize = sizeof(data);
  for (DWORD index = 0; SetupDiEnumDeviceInfo(set.get(), index, &data);
       ++index) {
    if (!IsOwned(set.get(), &data)) continue;
    wchar_t id[MAX_DEVICE_ID_LEN] = {};
    // A node whose ID cannot be read is skipped rather than failing the whole list.
    if (!SetupDiGetDeviceInstanceIdW(set.get(), &data, id, MAX_DEVICE_ID_LEN,
                                     nullptr)) {
      continue;
    }
    OwnedDevice device;
    device.instance_id = id;
    // has_instance is false when the device key or its instance value is missing, as for a
    // registration interrupted before its values were written.
    device.has_instance = ReadInstance(set.get(), &data, &device.instance);
    devices->push_back(device);
  }
  return true;
}

bool RemoveRootDevice(const std::wstring& instance_id, std::string* error) {
  // Starts as an empty set with no class; SetupDiOpenDeviceInfoW adds the one node named by
  // `instance_id`.
  DeviceInfoSet set(SetupDiCreateDeviceInfoList(nullptr, nullptr));
  if (!set.valid()) {
    *error = Win32Error("SetupDiCreateDeviceInfoList", GetLastError());
    return false;
  }
  SP_DEVINFO_DATA data = {};
  data.cbSize = sizeof(data);
  if (!SetupDiOpenDeviceInfoW(set.get(), instance_id.c_str(), nullptr, 0,
                              &data)) {
    *error = Win32Error("SetupDiOpenDeviceInfo(" + Narrow(instance_id) + ")",
                        GetLastError());
    return false;
  }
  // DIF_REMOVE runs the class installer's removal of the node.
  if (!SetupDiCallClassInstaller(DIF_REMOVE, set.get(), &data)) {
    *error =
        Win32Error("DIF_REMOVE(" + Narrow(instance_id) + ")", GetLastError());
    return false;
  }
  return true;
}

std::wstring FindHidInterface(unsigned long instance) {
  GUID hid_guid;
  HidD_GetHidGuid(&hid_guid);
  DeviceInfoSet set(SetupDiGetClassDevsW(
      &hid_guid, nullptr, nullptr, DIGCF_PRESENT | DIGCF_DEVICEINTERFACE));
  if (!set.valid()) return std::wstring();
  // The wanted serial is built from the decimal instance number and compared exactly with each
  // device's serial string.
  const std::wstring wanted = L"OSTREL-VHID-" + std::to_wstring(instance);

  SP_DEVICE_INTERFACE_DATA interface_data = {};
  interface_data.cbSize = sizeof(interface_data);
  for (DWORD index = 0; SetupDiEnumDeviceInterfaces(
           set.get(), nullptr, &hid_guid, index, &interface_data);
       ++index) {
    DWORD size = 0;
    // This first call only learns the required size and is expected to fail. A size too small for
    // the structure skips the interface.
    SetupDiGetDeviceInterfaceDetailW(set.get(), &interface_data, nullptr, 0,
                                     &size, nullptr);
    if (size < sizeof(SP_DEVICE_INTERFACE_DETAIL_DATA_W)) continue;
    std::vector<BYTE> buffer(size);
    auto* detail =
        reinterpret_cast<SP_DEVICE_INTERFACE_DETAIL_DATA_W*>(buffer.data());
    // cbSize must be the fixed structure size, not the buffer size.
    detail->cbSize = sizeof(SP_DEVICE_INTERFACE_DETAIL_DATA_W);
    if (!SetupDiGetDeviceInterfaceDetailW(set.get(), &interface_data, detail,
                                          size, nullptr, nullptr)) {
      continue;
    }
    // Opened with access 0, which is enough for the serial query without read or write access.
    ScopedHandle device(CreateFileW(detail->DevicePath, 0,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                    OPEN_EXISTING, 0, nullptr));
    if (!device.valid()) continue;
    if (SerialOf(device.get()) == wanted) return detail->DevicePath;
  }
  // Returns an empty string when no present HID interface carries the wanted serial, or when the
  // interface list could not be built.
  return std::wstring();
}

}  // namespace vhid
