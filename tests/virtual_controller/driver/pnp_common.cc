/*
 * Helpers that the minidriver and the XInput bus share for plug-and-play requests: one forwards a
 * request down the stack and takes it back once the lower drivers finish, and one names the minor
 * functions that need no device work.
 */
#include "pnp_common.h"

namespace vhid {
namespace {

// Returning STATUS_MORE_PROCESSING_REQUIRED stops the I/O manager from finishing completion, so
// the request stays with SendDownAndWait's caller, who must complete it.
NTSTATUS NTAPI SignalEvent(PDEVICE_OBJECT, PIRP, PVOID context) {
  KeSetEvent(static_cast<PKEVENT>(context), IO_NO_INCREMENT, FALSE);
  return STATUS_MORE_PROCESSING_REQUIRED;
}

}  // namespace

NTSTATUS SendDownAndWait(PDEVICE_OBJECT lower, PIRP irp) {
  KEVENT done;
  KeInitializeEvent(&done, NotificationEvent, FALSE);
  IoCopyCurrentIrpStackLocationToNext(irp);
  // Run on success, error and cancel alike, so the event is always set and the wait below always
  // ends.
  IoSetCompletionRoutine(irp, SignalEvent, &done, TRUE, TRUE, TRUE);
  // Without STATUS_PENDING, the lower drivers completed the request during the call and the
  // routine has already set the event.
  if (IoCallDriver(lower, irp) == STATUS_PENDING) {
    KeWaitForSingleObject(&done, Executive, KernelMode, FALSE, nullptr);
  }
  return irp->IoStatus.Status;
}

bool NeedsNoWork(UCHAR minor_function) {
  switch (minor_function) {
    case IRP_MN_QUERY_REMOVE_DEVICE:
    case IRP_MN_CANCEL_REMOVE_DEVICE:
    case IRP_MN_QUERY_STOP_DEVICE:
    case IRP_MN_CANCEL_STOP_DEVICE:
    case IRP_MN_STOP_DEVICE:
      return true;
    default:
      return false;
  }
}

}  // namespace vhid
