// What vhid.exe and the virtual-controller driver agree on: the service and
// control-device names, the device registry values the installer writes and
// the driver reads, and the control requests. Both the kernel build (wdm.h)
// and the user build (windows.h) include it, so it uses only base types.
#ifndef TESTS_VIRTUAL_CONTROLLER_DRIVER_VHID_PROTOCOL_H_
#define TESTS_VIRTUAL_CONTROLLER_DRIVER_VHID_PROTOCOL_H_

namespace vhid {

// The kernel-driver service; also the value of each device's Service
// property, which is how clean-up recognises the devices it owns.
constexpr wchar_t kServiceName[] = L"ostrel_vhid";

// hidclass replaces every dispatch entry of the minidriver's own driver
// object, so requests from vhid.exe go to a device of a second driver
// object that the driver creates for itself.
constexpr wchar_t kControlDriverName[] = L"\\Driver\\ostrel_vhid_control";
constexpr wchar_t kControlDeviceName[] = L"\\Device\\OstrelVhidControl";
constexpr wchar_t kControlLinkName[] = L"\\DosDevices\\OstrelVhidControl";
constexpr wchar_t kControlUserPath[] = L"\\\\.\\OstrelVhidControl";

// Values in each device's hardware registry key (SetupDiCreateDevRegKey with
// DIREG_DEV on the installer's side, IoOpenDeviceRegistryKey with
// PLUGPLAY_REGKEY_DEVICE on the driver's side).
constexpr wchar_t kValueInstance[] = L"VhidInstance";      // REG_DWORD
constexpr wchar_t kValueVendorId[] = L"VhidVendorId";      // REG_DWORD
constexpr wchar_t kValueProductId[] = L"VhidProductId";    // REG_DWORD
constexpr wchar_t kValueVersion[] = L"VhidVersion";        // REG_DWORD
constexpr wchar_t kValueProduct[] = L"VhidProduct";        // REG_SZ
constexpr wchar_t kValueDescriptor[] = L"VhidDescriptor";  // REG_BINARY

// The HID descriptor carries the report descriptor's length in 16 bits.
constexpr unsigned long kMaxDescriptorLength = 0xFFFF;
// Instance numbers form the last part of ROOT\VID_xxxx&PID_yyyy\NNNN.
constexpr unsigned long kMaxInstance = 9999;
// Reports fed while hidclass has no read request outstanding wait in a
// bounded queue per device; a feed into a full queue fails instead of
// dropping a report.
constexpr unsigned long kMaxQueuedReports = 256;
constexpr unsigned long kMaxReportLength = 4096;
constexpr unsigned long kMaxProductChars = 63;

constexpr unsigned long ControlCode(unsigned long function) {
  // CTL_CODE(FILE_DEVICE_UNKNOWN, function, METHOD_BUFFERED, FILE_ANY_ACCESS)
  return (0x22ul << 16) | (function << 2);
}

// Input: FeedRequest followed by `length` report bytes, exactly as the
// device would send them (report ID first when the descriptor uses IDs).
// Completes once the report has been handed to hidclass or queued for it.
constexpr unsigned long kIoctlFeed = ControlCode(0x800);
// Output: DeviceList.
constexpr unsigned long kIoctlList = ControlCode(0x801);

struct FeedRequest {
  unsigned long instance;
  unsigned long length;
};

// DeviceState::flags
constexpr unsigned long kStateReading = 1;      // hidclass has asked for input
constexpr unsigned long kStateReadPending = 2;  // a read waits for a report

struct DeviceState {
  unsigned long instance;
  unsigned short vendor_id;
  unsigned short product_id;
  unsigned long flags;
  // Size of hidclass's read buffer; a longer report cannot be delivered.
  unsigned long read_buffer_length;
  unsigned long queued_reports;
  // Reports handed to hidclass.
  unsigned long delivered_reports;
  // Reports fed and accepted that the driver later could not deliver.
  unsigned long dropped_reports;
};

constexpr unsigned long kMaxListedDevices = 64;

struct DeviceList {
  unsigned long total;   // devices the driver serves
  unsigned long listed;  // entries filled in below
  DeviceState devices[kMaxListedDevices];
};

}  // namespace vhid

#endif  // TESTS_VIRTUAL_CONTROLLER_DRIVER_VHID_PROTOCOL_H_
