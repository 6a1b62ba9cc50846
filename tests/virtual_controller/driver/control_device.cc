/*
 * Creates a second driver object through IoCreateDriver, with a named device and a symbolic link,
 * and serves the device control requests that a user-mode tool sends to it. DispatchControl routes
 * three codes. Feed passes one report straight to the device table. FeedLater hands a request to
 * ScheduleFeeds. List fills a DeviceList snapshot. The three globals record how far creation got,
 * so DeleteControlDevice undoes only the steps that succeeded, even after a partial failure.
 */
#include "control_device.h"

#include "scheduled_feeds.h"
#include "vhid_protocol.h"
#include "virtual_device.h"

namespace vhid {
namespace {

// Set inside InitializeControlDriver, which IoCreateDriver calls. CreateControlDevice clears it
// when IoCreateDriver fails.
PDRIVER_OBJECT g_control_driver = nullptr;
PDEVICE_OBJECT g_control_device = nullptr;
bool g_link_created = false;

// Every request in this file ends here. It returns the status so that dispatch routines can return
// Complete's result directly.
NTSTATUS Complete(PIRP irp, NTSTATUS status, ULONG_PTR information) {
  irp->IoStatus.Status = status;
  irp->IoStatus.Information = information;
  IoCompleteRequest(irp, IO_NO_INCREMENT);
  return status;
}

// Create, cleanup and close keep no per-handle state, so each of them simply succeeds.
NTSTATUS NTAPI DispatchOpenClose(PDEVICE_OBJECT, PIRP irp) {
  return Complete(irp, STATUS_SUCCESS, 0);
}

// The input is a FeedRequest header followed by exactly request->length report bytes. A 12-byte
// report needs an input length of sizeof(FeedRequest) + 12. Any other total is refused before the
// device table sees it.
NTSTATUS Feed(PIRP irp, ULONG input_length) {
  if (input_length < sizeof(FeedRequest)) {
    return Complete(irp, STATUS_INVALID_PARAMETER, 0);
  }
  // The header is read only after the size check, so its fields lie inside the input.
  const auto* request =
      static_cast<const FeedRequest*>(irp->AssociatedIrp.SystemBuffer);
  if (request->length != input_length - sizeof(FeedRequest)) {
    return Complete(irp, STATUS_INVALID_PARAMETER, 0);
  }
  // The report bytes start immediately after the header.
  const auto* bytes = reinterpret_cast<const UCHAR*>(request + 1);
  return Complete(
      irp, DeviceTableFeed(request->instance, bytes, request->length), 0);
}

// Only the header size is checked here. The body length passed on is whatever follows the header,
// and ScheduleFeeds judges it.
NTSTATUS FeedLater(PIRP irp, ULONG input_length) {
  if (input_length < sizeof(ScheduledFeedRequest)) {
    return Complete(irp, STATUS_INVALID_PARAMETER, 0);
  }
  const auto* request =
      static_cast<const ScheduledFeedRequest*>(irp->AssociatedIrp.SystemBuffer);
  const auto* body = reinterpret_cast<const UCHAR*>(request + 1);
  return Complete(irp,
                  ScheduleFeeds(*request, body,
                                input_length - sizeof(ScheduledFeedRequest)),
                  0);
}

NTSTATUS List(PIRP irp, ULONG output_length) {
  // A buffer too small for a whole DeviceList gets no partial answer.
  if (output_length < sizeof(DeviceList)) {
    return Complete(irp, STATUS_BUFFER_TOO_SMALL, 0);
  }
  auto* list = static_cast<DeviceList*>(irp->AssociatedIrp.SystemBuffer);
  // Zeroing first means the entries beyond list->listed carry no stale buffer contents back to the
  // caller.
  RtlZeroMemory(list, sizeof(DeviceList));
  DeviceTableList(list);
  list->scheduled_feed_failures = ScheduledFeedFailures();
  return Complete(irp, STATUS_SUCCESS, sizeof(DeviceList));
}

NTSTATUS NTAPI DispatchControl(PDEVICE_OBJECT, PIRP irp) {
  IO_STACK_LOCATION* stack = IoGetCurrentIrpStackLocation(irp);
  const auto& parameters = stack->Parameters.DeviceIoControl;
  switch (parameters.IoControlCode) {
    case kIoctlFeed:
      return Feed(irp, parameters.InputBufferLength);
    case kIoctlFeedLater:
      return FeedLater(irp, parameters.InputBufferLength);
    case kIoctlList:
      return List(irp, parameters.OutputBufferLength);
    default:
      // Any control code other than the three is refused.
      return Complete(irp, STATUS_INVALID_DEVICE_REQUEST, 0);
  }
}

// Runs inside IoCreateDriver. If the link fails, the device is deleted here and its pointer
// cleared, so DeleteControlDevice does not delete it a second time.
NTSTATUS NTAPI InitializeControlDriver(PDRIVER_OBJECT driver, PUNICODE_STRING) {
  driver->MajorFunction[IRP_MJ_CREATE] = DispatchOpenClose;
  driver->MajorFunction[IRP_MJ_CLEANUP] = DispatchOpenClose;
  driver->MajorFunction[IRP_MJ_CLOSE] = DispatchOpenClose;
  driver->MajorFunction[IRP_MJ_DEVICE_CONTROL] = DispatchControl;
  g_control_driver = driver;

  UNICODE_STRING device_name;
  RtlInitUnicodeString(&device_name, kControlDeviceName);
  NTSTATUS status =
      IoCreateDevice(driver, 0, &device_name, FILE_DEVICE_UNKNOWN,
                     FILE_DEVICE_SECURE_OPEN, FALSE, &g_control_device);
  if (!NT_SUCCESS(status)) {
    DbgPrint("ostrel_vhid: control device not created (0x%08lx)\n", status);
    return status;
  }
  UNICODE_STRING link_name;
  RtlInitUnicodeString(&link_name, kControlLinkName);
  status = IoCreateSymbolicLink(&link_name, &device_name);
  if (!NT_SUCCESS(status)) {
    DbgPrint("ostrel_vhid: control link not created (0x%08lx)\n", status);
    IoDeleteDevice(g_control_device);
    g_control_device = nullptr;
    return status;
  }
  g_link_created = true;
  // A device created outside AddDevice must clear DO_DEVICE_INITIALIZING itself, or opens of the
  // link are refused.
  g_control_device->Flags &= ~DO_DEVICE_INITIALIZING;
  return STATUS_SUCCESS;
}

}  // namespace

NTSTATUS CreateControlDevice() {
  UNICODE_STRING driver_name;
  RtlInitUnicodeString(&driver_name, kControlDriverName);
  NTSTATUS status = IoCreateDriver(&driver_name, InitializeControlDriver);
  if (!NT_SUCCESS(status)) {
    DbgPrint("ostrel_vhid: control driver not created (0x%08lx)\n", status);
    g_control_driver = nullptr;
  }
  return status;
}

// Each step is guarded by its own flag or pointer, so this runs correctly after a partial creation
// or when called twice. The link goes before the device it names, and the driver goes last.
void DeleteControlDevice() {
  if (g_link_created) {
    UNICODE_STRING link_name;
    RtlInitUnicodeString(&link_name, kControlLinkName);
    IoDeleteSymbolicLink(&link_name);
    g_link_created = false;
  }
  if (g_control_device != nullptr) {
    IoDeleteDevice(g_control_device);
    g_control_device = nullptr;
  }
  if (g_control_driver != nullptr) {
    IoDeleteDriver(g_control_driver);
    g_control_driver = nullptr;
  }
}

}  // namespace vhid
