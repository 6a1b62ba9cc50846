// ostrel_vhid.sys: a HID minidriver for root-enumerated virtual game
// controllers whose report descriptor and input reports a test chooses.
#include "control_device.h"
#include "device_config.h"
#include "device_extension.h"
#include "hid_minidriver.h"
#include "hid_requests.h"
#include "product_hold.h"
#include "scheduled_feeds.h"

namespace vhid {
namespace {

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

NTSTATUS NTAPI SignalEvent(PDEVICE_OBJECT, PIRP, PVOID context) {
  KeSetEvent(static_cast<PKEVENT>(context), IO_NO_INCREMENT, FALSE);
  return STATUS_MORE_PROCESSING_REQUIRED;
}

// IRP_MN_START_DEVICE goes to the bus first; the device runs only if the
// bus started it.
NTSTATUS StartDevice(VirtualDevice* device, PIRP irp) {
  KEVENT done;
  KeInitializeEvent(&done, NotificationEvent, FALSE);
  IoCopyCurrentIrpStackLocationToNext(irp);
  IoSetCompletionRoutine(irp, SignalEvent, &done, TRUE, TRUE, TRUE);
  if (IoCallDriver(device->lower, irp) == STATUS_PENDING) {
    KeWaitForSingleObject(&done, Executive, KernelMode, FALSE, nullptr);
  }
  const NTSTATUS status = irp->IoStatus.Status;
  IoCompleteRequest(irp, IO_NO_INCREMENT);
  return status;
}

NTSTATUS PassDown(VirtualDevice* device, PIRP irp) {
  IoSkipCurrentIrpStackLocation(irp);
  return IoCallDriver(device->lower, irp);
}

NTSTATUS NTAPI DispatchPnp(PDEVICE_OBJECT device_object, PIRP irp) {
  VirtualDevice* device = DeviceFromObject(device_object);
  switch (IoGetCurrentIrpStackLocation(irp)->MinorFunction) {
    case IRP_MN_START_DEVICE:
      return StartDevice(device, irp);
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
    case IRP_MN_QUERY_REMOVE_DEVICE:
    case IRP_MN_CANCEL_REMOVE_DEVICE:
    case IRP_MN_QUERY_STOP_DEVICE:
    case IRP_MN_CANCEL_STOP_DEVICE:
    case IRP_MN_STOP_DEVICE:
      irp->IoStatus.Status = STATUS_SUCCESS;
      return PassDown(device, irp);
    default:
      return PassDown(device, irp);
  }
}

NTSTATUS NTAPI DispatchPower(PDEVICE_OBJECT device_object, PIRP irp) {
  PoStartNextPowerIrp(irp);
  IoSkipCurrentIrpStackLocation(irp);
  return PoCallDriver(DeviceFromObject(device_object)->lower, irp);
}

VOID NTAPI Unload(PDRIVER_OBJECT) {
  DeleteControlDevice();
  ScheduledFeedsWaitAll();
  ProductHoldClose();
}

}  // namespace

NTSTATUS Initialize(PDRIVER_OBJECT driver, PUNICODE_STRING registry_path) {
  DeviceTableInitialize();
  ScheduledFeedsInitialize();
  ProductHoldInitialize();
  driver->MajorFunction[IRP_MJ_PNP] = DispatchPnp;
  driver->MajorFunction[IRP_MJ_POWER] = DispatchPower;
  driver->MajorFunction[IRP_MJ_INTERNAL_DEVICE_CONTROL] = DispatchHidRequest;
  driver->DriverExtension->AddDevice = AddDevice;
  driver->DriverUnload = Unload;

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
  return status;
}

}  // namespace vhid

extern "C" NTSTATUS NTAPI DriverEntry(PDRIVER_OBJECT driver,
                                      PUNICODE_STRING registry_path) {
  return vhid::Initialize(driver, registry_path);
}
