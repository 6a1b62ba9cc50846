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

// A second service on the same image: the bus driver of XInput pads. Its
// root devices get one child each that Wine's winexinput.sys binds to (by
// the compatible id below); winexinput makes of it the "&IG_" game pad that
// raw input sees and the hidden "&XI_" device that XInput reads. The image
// must be loaded by kServiceName first: both services share one device
// host, and so the device table that vhid.exe feeds.
constexpr wchar_t kXinputBusServiceName[] = L"ostrel_vhid_xinput";
constexpr wchar_t kXinputCompatibleId[] = L"WINEBUS\\WINE_COMP_XINPUT";
// The child's enumerator; winexinput names its own children
// WINEXINPUT\<the rest of the child's device id>&IG_00 and &XI_00.
constexpr wchar_t kXinputChildEnumerator[] = L"OSTRELVHID";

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
// Optional: the device holds each request for its product string, as a
// device or hub that stalls string requests does, until the release event
// below is set or this many ms have passed. 0 or absent: it answers at once.
// hidclass waits for the answer on the thread that dispatches every request
// of the driver's devices and of the control device, so nothing else gets
// through meanwhile except scheduled feeds (kIoctlFeedLater).
constexpr wchar_t kValueProductDelayMs[] = L"VhidProductDelayMs";  // REG_DWORD

// A manual-reset event: set, it lets held product-string requests go; vhid.exe
// resets it when it plugs a device that holds them. Named so that setting it
// needs no request to the device host, which may be held up.
constexpr wchar_t kReleaseProductsKernelName[] =
    L"\\BaseNamedObjects\\OstrelVhidReleaseProducts";
constexpr wchar_t kReleaseProductsUserName[] =
    L"Global\\OstrelVhidReleaseProducts";
// A manual-reset event that the driver keeps set while it holds a
// product-string request.
constexpr wchar_t kProductHeldKernelName[] =
    L"\\BaseNamedObjects\\OstrelVhidProductHeld";
constexpr wchar_t kProductHeldUserName[] = L"Global\\OstrelVhidProductHeld";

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
constexpr unsigned long kMaxProductDelayMs = 60000;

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

// Input: ScheduledFeedRequest followed by `count` reports, each an unsigned
// long length and that many bytes. Completes at once; a thread of the
// driver then feeds the first report after `delay_ms` and each next one
// `interval_ms` after the one before. Feeding so needs no request of the
// caller's at the time, so it goes on while the device host is held up by
// another request (see kValueProductDelayMs).
constexpr unsigned long kIoctlFeedLater = ControlCode(0x802);

struct ScheduledFeedRequest {
  unsigned long instance;
  unsigned long delay_ms;
  unsigned long interval_ms;
  unsigned long count;
};

constexpr unsigned long kMaxScheduledBatches = 16;
constexpr unsigned long kMaxScheduledReports = 1000;
constexpr unsigned long kMaxScheduleDelayMs = 60000;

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
  // Requests for the product string answered.
  unsigned long product_requests;
};

constexpr unsigned long kMaxListedDevices = 64;

struct DeviceList {
  unsigned long total;   // devices the driver serves
  unsigned long listed;  // entries filled in below
  // Scheduled reports (kIoctlFeedLater) that could not be fed in time.
  unsigned long scheduled_feed_failures;
  DeviceState devices[kMaxListedDevices];
};

}  // namespace vhid

#endif  // TESTS_VIRTUAL_CONTROLLER_DRIVER_VHID_PROTOCOL_H_
