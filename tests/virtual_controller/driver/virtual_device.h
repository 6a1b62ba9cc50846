// One virtual controller as the driver serves it, and the table of all of
// them that the control device feeds by instance number.
#ifndef TESTS_VIRTUAL_CONTROLLER_DRIVER_VIRTUAL_DEVICE_H_
#define TESTS_VIRTUAL_CONTROLLER_DRIVER_VIRTUAL_DEVICE_H_

#include "kernel.h"
#include "report_lengths.h"
#include "vhid_protocol.h"

namespace vhid {

struct QueuedReport {
  ULONG length;
  UCHAR bytes[1];
};

// Lives in the minidriver part of hidclass's device extension, so hidclass
// allocates it, and frees it after IRP_MN_REMOVE_DEVICE.
struct VirtualDevice {
  LIST_ENTRY link;
  PDEVICE_OBJECT lower;

  // Identity, read once from the device's registry key.
  ULONG instance;
  USHORT vendor_id;
  USHORT product_id;
  USHORT version;
  UCHAR* report_descriptor;
  ULONG report_descriptor_length;
  WCHAR product[kMaxProductChars + 1];
  ULONG product_delay_ms;
  // Answered requests for the product string.
  volatile LONG product_requests;
  // From the report descriptor; when it cannot be parsed, only hidclass's
  // read buffer bounds a fed report.
  bool lengths_known;
  ReportLengths lengths;

  // Guarded by the table lock.
  bool in_table;
  // The one read request hidclass keeps outstanding, when we hold it.
  PIRP pending_read;
  ULONG read_buffer_length;
  ULONG delivered_reports;
  ULONG dropped_reports;
  QueuedReport* queue[kMaxQueuedReports];
  ULONG queue_head;
  ULONG queue_count;
};

void DeviceTableInitialize();
void DeviceTableAdd(VirtualDevice* device);
// Takes the device out of the table, fails its pending read and discards
// what was queued; later reads fail at once. Safe to call twice.
void DeviceTableRemove(VirtualDevice* device);

// IOCTL_HID_READ_REPORT: completes the request with the oldest queued
// report, or keeps it (cancellable) and returns STATUS_PENDING.
NTSTATUS DeviceTableRead(VirtualDevice* device, PIRP irp);

// Hands a report to the device's pending read or queues it. Fails when the
// instance is unknown, hidclass has not asked for input yet, the report's ID
// names no input report, the report is shorter than that input report
// (hidclass would drop it unseen) or longer than hidclass's read buffer, or
// the queue is full.
NTSTATUS DeviceTableFeed(ULONG instance, const UCHAR* bytes, ULONG length);

void DeviceTableList(DeviceList* list);

}  // namespace vhid

#endif  // TESTS_VIRTUAL_CONTROLLER_DRIVER_VIRTUAL_DEVICE_H_
