// ostrel_vhid.sys: a HID minidriver for root-enumerated virtual game
// controllers whose report descriptor and input reports a test chooses.
#include "control_device.h"
#include "device_config.h"
#include "device_extension.h"
#include "hid_minidriver.h"
#include "hid_requests.h"
#include "pnp_common.h"
#include "product_hold.h"
#include "scheduled_feeds.h"
#include "xinput_bus.h"

namespace vhid {
namespace {

// Set once the minidriver runs: the XInput bus, loaded later into the same
// device host, puts its pads into the minidriver's device table.
bool g_minidriver_running = false;

// True when `registry_path` (...\Services\<service>) ends in `name`.
bool IsServiceKey(PCUNICODE_STRING registry_path, const wchar_t* name) {
  // Suppose the name is "abc". The path must end in "\abc", so "...\Services\xabc" fails. The
  // comparison ignores case. Requiring the path to be longer than the name also keeps the index in
  // range.
  UNICODE_STRING expected;
  RtlInitUnicodeString(&expected, name);
  const USHORT chars = registry_path->Length / sizeof(wchar_t);
  const USHORT name_chars = expected.Length / sizeof(wchar_t);
  if (chars <= name_chars ||
      registry_path->Buffer[chars - name_chars - 1] != L'\\') {
    return false;
  }
  UNICODE_STRING tail;
  tail.Buffer = registry_path->Buffer + (chars - name_chars);
  tail.Length = expected.Length;
  tail.MaximumLength = expected.Length;
  return RtlEqualUnicodeString(&tail, &expected, TRUE);
}

// hidclass allocated the VirtualDevice as MiniDeviceExtension, sized by the DeviceExtensionSize
// registered below. It is zeroed so that pointers and counters start empty. A device whose
// configuration fails to load is never added to the table.
NTSTATUS NTAPI AddDevice(PDRIVER_OBJECT, PDEVICE_OBJECT functional_device) {
  HID_DEVICE_EXTENSION* hid = HidExtension(functional_device);
  VirtualDevice* device = DeviceFromObject(functional_device);
  RtlZeroMemory(device, sizeof(*device));
  device->lower = hid->NextDeviceObject;
  NTSTATUS status = LoadDeviceConfig(hid->PhysicalDeviceObject, device);
  if (!NT_SUCCESS(status)) return status;
  DeviceTableAdd(device);
  return STATUS_SUCCESS;
}

// Completes the start IRP here with the status that SendDownAndWait returned from the lower stack.
NTSTATUS StartDevice(VirtualDevice* device, PIRP irp) {
  const NTSTATUS status = SendDownAndWait(device->lower, irp);
  IoCompleteRequest(irp, IO_NO_INCREMENT);
  return status;
}

// Skipping the stack location passes the same parameters down with no completion routine.
NTSTATUS PassDown(VirtualDevice* device, PIRP irp) {
  IoSkipCurrentIrpStackLocation(irp);
  return IoCallDriver(device->lower, irp);
}

NTSTATUS NTAPI DispatchPnp(PDEVICE_OBJECT device_object, PIRP irp) {
  VirtualDevice* device = DeviceFromObject(device_object);
  const UCHAR minor_function = IoGetCurrentIrpStackLocation(irp)->MinorFunction;
  switch (minor_function) {
    case IRP_MN_START_DEVICE:
      return StartDevice(device, irp);
    // Removing the device from the table makes later feeds fail and fails its parked read. Its
    // configuration stays until IRP_MN_REMOVE_DEVICE, whose second DeviceTableRemove finds nothing
    // left to do.
    case IRP_MN_SURPRISE_REMOVAL:
      DeviceTableRemove(device);
      irp->IoStatus.Status = STATUS_SUCCESS;
      return PassDown(device, irp);
    case IRP_MN_REMOVE_DEVICE: {
      DeviceTableRemove(device);
      FreeDeviceConfig(device);
      irp->IoStatus.Status = STATUS_SUCCESS;
      return PassDown(device, irp);
    }
    default:
      // Minor functions that need no work are marked successful before being passed down. All
      // others keep their status.
      if (NeedsNoWork(minor_function)) irp->IoStatus.Status = STATUS_SUCCESS;
      return PassDown(device, irp);
  }
}

NTSTATUS NTAPI DispatchPower(PDEVICE_OBJECT device_object, PIRP irp) {
  // Power IRPs are passed down untouched, after PoStartNextPowerIrp.
  PoStartNextPowerIrp(irp);
  IoSkipCurrentIrpStackLocation(irp);
  return PoCallDriver(DeviceFromObject(device_object)->lower, irp);
}

// The control device goes first, so no new feeds or schedules arrive. Then pending scheduled feeds
// are waited for, and the product hold is closed last.
VOID NTAPI Unload(PDRIVER_OBJECT) {
  DeleteControlDevice();
  ScheduledFeedsWaitAll();
  ProductHoldClose();
}

}  // namespace

// One image serves two services, and the registry path decides which role to take. The XInput bus
// role requires the minidriver role to have registered first.
NTSTATUS Initialize(PDRIVER_OBJECT driver, PUNICODE_STRING registry_path) {
  if (IsServiceKey(registry_path, kXinputBusServiceName)) {
    if (!g_minidriver_running) {
      DbgPrint("ostrel_vhid: the XInput bus needs %ls running first\n",
               kServiceName);
      return STATUS_DEVICE_NOT_READY;
    }
    return InitializeXinputBus(driver);
  }
  // Table, schedules and product hold are ready before any dispatch routine or the control device
  // can reach them.
  DeviceTableInitialize();
  ScheduledFeedsInitialize();
  ProductHoldInitialize();
  driver->MajorFunction[IRP_MJ_PNP] = DispatchPnp;
  driver->MajorFunction[IRP_MJ_POWER] = DispatchPower;
  driver->MajorFunction[IRP_MJ_INTERNAL_DEVICE_CONTROL] = DispatchHidRequest;
  driver->DriverExtension->AddDevice = AddDevice;
  driver->DriverUnload = Unload;

  // The control device is created before registration and is deleted again if registration fails.
  NTSTATUS status = CreateControlDevice();
  if (!NT_SUCCESS(status)) return status;

  HID_MINIDRIVER_REGISTRATION registration = {};
  registration.Revision = kHidRevision;
  registration.DriverObject = driver;
  registration.RegistryPath = registry_path;
  registration.DeviceExtensionSize = sizeof(VirtualDevice);
  registration.DevicesArePolled = FALSE;
  status = HidRegisterMinidriver(&registration);
  if (!NT_SUCCESS(status)) {
    DbgPrint("ostrel_vhid: HidRegisterMinidriver failed (0x%08lx)\n", status);
    DeleteControlDevice();
  }
  // Set only when registration succeeded.
  g_minidriver_running = NT_SUCCESS(status);
  return status;
}

}  // namespace vhid

extern "C" NTSTATUS NTAPI DriverEntry(PDRIVER_OBJECT driver,
                                      PUNICODE_STRING registry_path) {
  return vhid::Initialize(driver, registry_path);
}
