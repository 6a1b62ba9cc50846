/*
 * Keeps the list of served virtual devices. Each device has a fixed ring of queued input reports
 * and at most one parked read. DeviceTableFeed hands a report either straight to the parked read
 * or into the ring. DeviceTableRead takes the oldest queued report that fits, or parks its IRP
 * with a cancel routine. DeviceTableRemove unlinks a device, fails its parked read and frees its
 * queue. Table and queue changes happen under g_lock, and every IRP completion happens after the
 * lock is released. DeviceTableInitialize must run before any other call.
 */
#include "virtual_device.h"

namespace vhid {
namespace {

// One lock for the table and for every device's read and queue state: feeds
// come from vhid.exe's threads, reads and cancels from hidclass's.
KSPIN_LOCK g_lock;
LIST_ENTRY g_devices;

// Acquires g_lock for its lifetime and restores the IRQL saved at acquisition when it is released.
class TableLock {
 public:
  TableLock() { KeAcquireSpinLock(&g_lock, &irql_); }
  ~TableLock() { KeReleaseSpinLock(&g_lock, irql_); }
  TableLock(const TableLock&) = delete;
  TableLock& operator=(const TableLock&) = delete;

 private:
  KIRQL irql_;
};

// Header and report bytes share one allocation, with the bytes stored after the header. Returns
// null when the pool is exhausted.
QueuedReport* NewReport(const UCHAR* bytes, ULONG length) {
  auto* report = static_cast<QueuedReport*>(ExAllocatePoolWithTag(
      NonPagedPool, FIELD_OFFSET(QueuedReport, bytes) + length, kPoolTag));
  if (report != nullptr) {
    report->length = length;
    RtlCopyMemory(report->bytes, bytes, length);
  }
  return report;
}

void FreeReport(QueuedReport* report) { ExFreePoolWithTag(report, kPoolTag); }

// The caller holds the lock and has checked that queue_count > 0. The slot is cleared, and the
// head wraps from the last slot back to 0.
QueuedReport* PopReport(VirtualDevice* device) {
  QueuedReport* report = device->queue[device->queue_head];
  device->queue[device->queue_head] = nullptr;
  device->queue_head = (device->queue_head + 1) % kMaxQueuedReports;
  --device->queue_count;
  return report;
}

// The caller holds the lock and has checked that the ring is not full. If kMaxQueuedReports were
// 8, head 7 and count 2 would give tail 1.
void PushReport(VirtualDevice* device, QueuedReport* report) {
  const ULONG tail =
      (device->queue_head + device->queue_count) % kMaxQueuedReports;
  device->queue[tail] = report;
  ++device->queue_count;
}

// Linear scan made under the caller's lock. Returns the first device with that instance, or null.
VirtualDevice* FindDevice(ULONG instance) {
  for (LIST_ENTRY* entry = g_devices.Flink; entry != &g_devices;
       entry = entry->Flink) {
    auto* device = CONTAINING_RECORD(entry, VirtualDevice, link);
    if (device->instance == instance) return device;
  }
  return nullptr;
}

// STATUS_SUCCESS when hidclass will pass the report on.
NTSTATUS CheckLength(const VirtualDevice& device, const UCHAR* bytes,
                     ULONG length) {
  // read_buffer_length is the capacity of hidclass's latest read. A report longer than that is
  // refused outright.
  if (length > device.read_buffer_length) return STATUS_INVALID_BUFFER_SIZE;
  if (!device.lengths_known) return STATUS_SUCCESS;
  // With report ids, the first byte selects the report; without them, id 0 is used. An expected
  // length of 0 means the id is not in the descriptor.
  const ULONG expected = InputReportLength(
      device.lengths, device.lengths.uses_report_ids ? bytes[0] : 0);
  if (expected == 0) return STATUS_NOT_FOUND;
  // Longer is fine: hidclass passes the extra bytes on. Shorter is not.
  return length < expected ? STATUS_INVALID_BUFFER_SIZE : STATUS_SUCCESS;
}

// Callers ensure the report fits. DeviceTableRead drops longer reports, and DeviceTableFeed checks
// against the capacity recorded by the parked read.
void CompleteRead(PIRP irp, const QueuedReport* report) {
  RtlCopyMemory(irp->UserBuffer, report->bytes, report->length);
  irp->IoStatus.Status = STATUS_SUCCESS;
  irp->IoStatus.Information = report->length;
  IoCompleteRequest(irp, IO_NO_INCREMENT);
}

void FailRead(PIRP irp, NTSTATUS status) {
  irp->IoStatus.Status = status;
  irp->IoStatus.Information = 0;
  IoCompleteRequest(irp, IO_NO_INCREMENT);
}

// Claims the pending read for completion. When its cancel routine has
// already been taken, IoCancelIrp owns the request: leave it in place for
// CancelRead to find and complete.
PIRP ClaimPendingRead(VirtualDevice* device) {
  PIRP irp = device->pending_read;
  if (irp == nullptr || IoSetCancelRoutine(irp, nullptr) == nullptr) {
    return nullptr;
  }
  device->pending_read = nullptr;
  return irp;
}

// The cancel spin lock is released first. The device comes from DriverContext[0], which
// DeviceTableRead set. pending_read is cleared only if it still names this IRP, since
// ClaimPendingRead can leave it in place for this routine to handle.
VOID NTAPI CancelRead(PDEVICE_OBJECT, PIRP irp) {
  IoReleaseCancelSpinLock(irp->CancelIrql);
  auto* device =
      static_cast<VirtualDevice*>(irp->Tail.Overlay.DriverContext[0]);
  {
    TableLock lock;
    if (device->pending_read == irp) device->pending_read = nullptr;
  }
  FailRead(irp, STATUS_CANCELLED);
}

}  // namespace

void DeviceTableInitialize() {
  KeInitializeSpinLock(&g_lock);
  InitializeListHead(&g_devices);
}

void DeviceTableAdd(VirtualDevice* device) {
  TableLock lock;
  InsertTailList(&g_devices, &device->link);
  // DeviceTableRead checks in_table to refuse reads. DeviceTableRemove checks it so that a second
  // removal does not unlink the entry again.
  device->in_table = true;
}

// Collects the parked read and the queued reports under the lock, then completes and frees them
// outside it. The discarded array has kMaxQueuedReports slots, which is the ring's bound. A repeat
// call finds the device unlinked and the ring empty.
void DeviceTableRemove(VirtualDevice* device) {
  PIRP read = nullptr;
  QueuedReport* discarded[kMaxQueuedReports];
  ULONG discarded_count = 0;
  {
    TableLock lock;
    if (device->in_table) {
      RemoveEntryList(&device->link);
      device->in_table = false;
    }
    read = ClaimPendingRead(device);
    while (device->queue_count > 0) {
      discarded[discarded_count++] = PopReport(device);
    }
  }
  if (read != nullptr) FailRead(read, STATUS_DELETE_PENDING);
  for (ULONG i = 0; i < discarded_count; ++i) FreeReport(discarded[i]);
}

NTSTATUS DeviceTableRead(VirtualDevice* device, PIRP irp) {
  const ULONG capacity = IoGetCurrentIrpStackLocation(irp)
                             ->Parameters.DeviceIoControl.OutputBufferLength;
  QueuedReport* report = nullptr;
  ULONG dropped = 0;
  NTSTATUS refusal = STATUS_SUCCESS;
  {
    TableLock lock;
    // The capacity is recorded on every read, even a refused one, so later feeds are checked
    // against the newest buffer.
    device->read_buffer_length = capacity;
    if (!device->in_table) {
      refusal = STATUS_DELETE_PENDING;
    } else if (device->pending_read != nullptr) {
      // hidclass keeps one read outstanding; a second one means it lost
      // track of the first, and holding both would reorder reports.
      refusal = STATUS_DEVICE_BUSY;
    }
    // Pops reports until one fits or the ring is empty. Each report too long for this buffer is
    // freed and counted.
    while (refusal == STATUS_SUCCESS && report == nullptr &&
           device->queue_count > 0) {
      report = PopReport(device);
      if (report->length > capacity) {
        // The read buffer shrank below a report accepted earlier. Count it
        // where vhid.exe can see it rather than deliver a cut report.
        ++device->dropped_reports;
        ++dropped;
        FreeReport(report);
        report = nullptr;
      }
    }
    if (report != nullptr) ++device->delivered_reports;
    // DriverContext is set before the cancel routine so that CancelRead can find the device. If
    // the IRP was already cancelled and the routine is recovered, no cancel will run, so the IRP
    // is failed here. If the routine was already taken, the IRP is parked anyway and CancelRead
    // completes it.
    if (refusal == STATUS_SUCCESS && report == nullptr) {
      irp->Tail.Overlay.DriverContext[0] = device;
      IoMarkIrpPending(irp);
      IoSetCancelRoutine(irp, CancelRead);
      if (irp->Cancel && IoSetCancelRoutine(irp, nullptr) != nullptr) {
        refusal = STATUS_CANCELLED;
      } else {
        device->pending_read = irp;
      }
    }
  }
  if (dropped != 0) {
    DbgPrint(
        "ostrel_vhid: instance %lu: dropped %lu report(s) longer than "
        "the %lu-byte read buffer\n",
        device->instance, dropped, capacity);
  }
  if (report != nullptr) {
    CompleteRead(irp, report);
    FreeReport(report);
    return STATUS_SUCCESS;
  }
  if (refusal == STATUS_CANCELLED) {
    FailRead(irp, refusal);
    // The IRP was marked pending, so the dispatch result must be STATUS_PENDING. The real status
    // travels in IoStatus.
    return STATUS_PENDING;  // already marked pending
  }
  if (refusal != STATUS_SUCCESS) {
    FailRead(irp, refusal);
    return refusal;
  }
  // The read stays parked until a feed, a cancel or a removal completes it.
  return STATUS_PENDING;
}

// The report is copied before the lock is taken. The device must exist, must already have received
// one read (read_buffer_length is nonzero) and must accept the length. The report goes straight to
// a parked read only when the ring is empty, so reports are never reordered. A full ring returns
// STATUS_DEVICE_BUSY and the copy is freed.
NTSTATUS DeviceTableFeed(ULONG instance, const UCHAR* bytes, ULONG length) {
  if (length == 0 || length > kMaxReportLength) {
    return STATUS_INVALID_PARAMETER;
  }
  QueuedReport* report = NewReport(bytes, length);
  if (report == nullptr) return STATUS_INSUFFICIENT_RESOURCES;

  NTSTATUS status = STATUS_SUCCESS;
  PIRP read = nullptr;
  {
    TableLock lock;
    VirtualDevice* device = FindDevice(instance);
    if (device == nullptr) {
      status = STATUS_NO_SUCH_DEVICE;
    } else if (device->read_buffer_length == 0) {
      status = STATUS_DEVICE_NOT_READY;
    } else {
      status = CheckLength(*device, bytes, length);
    }
    if (NT_SUCCESS(status)) {
      if (device->queue_count == 0 &&
          (read = ClaimPendingRead(device)) != nullptr) {
        ++device->delivered_reports;  // completed below, outside the lock
      } else if (device->queue_count == kMaxQueuedReports) {
        status = STATUS_DEVICE_BUSY;
      } else {
        PushReport(device, report);
        report = nullptr;
      }
    }
  }
  // When the report went straight to a read, report is still set, so it is freed just below after
  // being copied.
  if (read != nullptr) CompleteRead(read, report);
  if (report != nullptr) FreeReport(report);
  return status;
}

// total counts every device, but only the first kMaxListedDevices devices get entries.
void DeviceTableList(DeviceList* list) {
  TableLock lock;
  list->total = 0;
  list->listed = 0;
  for (LIST_ENTRY* entry = g_devices.Flink; entry != &g_devices;
       entry = entry->Flink) {
    auto* device = CONTAINING_RECORD(entry, VirtualDevice, link);
    ++list->total;
    if (list->listed == kMaxListedDevices) continue;
    DeviceState& state = list->devices[list->listed++];
    state.instance = device->instance;
    state.vendor_id = device->vendor_id;
    state.product_id = device->product_id;
    state.flags = (device->read_buffer_length != 0 ? kStateReading : 0) |
                  (device->pending_read != nullptr ? kStateReadPending : 0);
    state.read_buffer_length = device->read_buffer_length;
    state.queued_reports = device->queue_count;
    state.delivered_reports = device->delivered_reports;
    state.dropped_reports = device->dropped_reports;
    state.product_requests =
        static_cast<unsigned long>(device->product_requests);
  }
}

}  // namespace vhid
