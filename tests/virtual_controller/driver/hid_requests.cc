/*
 * Answers hidclass's internal device control requests for one virtual device. DispatchHidRequest
 * reads the control code and output capacity from the stack location. It builds each answer from
 * the VirtualDevice fields that device_config loaded, copies it into Irp->UserBuffer through
 * CopyOut, and completes the IRP itself. Read requests go to DeviceTableRead, which completes or
 * pends the IRP on its own. String requests accept both the documented ids and the ids that Wine
 * uses.
 */
#include "hid_requests.h"

#include "device_extension.h"
#include "hid_minidriver.h"
#include "product_hold.h"

namespace vhid {
namespace {

// hidclass hands minidrivers METHOD_NEITHER requests whose output buffer is
// Irp->UserBuffer.
NTSTATUS CopyOut(PIRP irp, ULONG capacity, const void* data, ULONG length) {
  // A buffer that is too small gets no partial copy. Information stays at 0, the value set by
  // DispatchHidRequest.
  if (capacity < length) return STATUS_BUFFER_TOO_SMALL;
  RtlCopyMemory(irp->UserBuffer, data, length);
  irp->IoStatus.Information = length;
  return STATUS_SUCCESS;
}

NTSTATUS GetDeviceDescriptor(const VirtualDevice& device, PIRP irp,
                             ULONG capacity) {
  HID_DESCRIPTOR descriptor = {};
  descriptor.bLength = sizeof(descriptor);
  descriptor.bDescriptorType = kHidHidDescriptorType;
  descriptor.bcdHID = 0x0111;
  descriptor.bCountry = 0;
  descriptor.bNumDescriptors = 1;
  descriptor.DescriptorList[0].bReportType = kHidReportDescriptorType;
  descriptor.DescriptorList[0].wReportLength =
      static_cast<USHORT>(device.report_descriptor_length);
  return CopyOut(irp, capacity, &descriptor, sizeof(descriptor));
}

NTSTATUS GetAttributes(const VirtualDevice& device, PIRP irp, ULONG capacity) {
  HID_DEVICE_ATTRIBUTES attributes = {};
  attributes.Size = sizeof(attributes);
  attributes.VendorID = device.vendor_id;
  attributes.ProductID = device.product_id;
  attributes.VersionNumber = device.version;
  return CopyOut(irp, capacity, &attributes, sizeof(attributes));
}

// The serial number carries the instance number, which lets vhid.exe find
// the HID interface that belongs to an instance.
ULONG FormatSerial(ULONG instance, wchar_t* out) {
  // Digits are produced least significant first, then reversed. Instance 42 gives
  // "OSTREL-VHID-42", and 0 gives "...-0". The 12 prefix characters, at most 10 digits and the
  // terminator fit in the caller's 32.
  static const wchar_t kPrefix[] = L"OSTREL-VHID-";
  ULONG length = 0;
  for (; kPrefix[length] != L'\0'; ++length) out[length] = kPrefix[length];
  wchar_t digits[10];
  ULONG count = 0;
  do {
    digits[count++] = static_cast<wchar_t>(L'0' + instance % 10);
    instance /= 10;
  } while (instance != 0);
  while (count > 0) out[length++] = digits[--count];
  out[length] = L'\0';
  return length;
}

NTSTATUS GetString(VirtualDevice& device, PIRP irp, ULONG capacity,
                   ULONG_PTR request) {
  static const wchar_t kManufacturer[] = L"Ostrel";
  wchar_t serial[32];
  const wchar_t* text = nullptr;
  // Only the string id in the low 16 bits is used. The language id is ignored.
  switch (request & 0xFFFF) {
    case kHidStringManufacturer:
    case kWineHidStringManufacturer:
      text = kManufacturer;
      break;
    case kHidStringProduct:
    case kWineHidStringProduct:
      // The answer may wait for product_delay_ms. The counter is incremented atomically because
      // this runs outside the table lock while DeviceTableList reads it.
      HoldProductAnswer(device.product_delay_ms);
      InterlockedIncrement(&device.product_requests);
      text = device.product;
      break;
    case kHidStringSerialNumber:
    case kWineHidStringSerialNumber:
      FormatSerial(device.instance, serial);
      text = serial;
      break;
    default:
      return STATUS_INVALID_PARAMETER;
  }
  ULONG chars = 0;
  while (text[chars] != L'\0') ++chars;
  // The length includes the terminator. "Ostrel" is 7 characters, which is 14 bytes.
  return CopyOut(irp, capacity, text, (chars + 1) * sizeof(wchar_t));
}

}  // namespace

NTSTATUS NTAPI DispatchHidRequest(PDEVICE_OBJECT device_object, PIRP irp) {
  VirtualDevice& device = *DeviceFromObject(device_object);
  IO_STACK_LOCATION* stack = IoGetCurrentIrpStackLocation(irp);
  const ULONG code = stack->Parameters.DeviceIoControl.IoControlCode;
  const ULONG capacity = stack->Parameters.DeviceIoControl.OutputBufferLength;

  NTSTATUS status = STATUS_NOT_SUPPORTED;
  // Information is cleared so that failed requests report no bytes.
  irp->IoStatus.Information = 0;
  switch (code) {
    case IOCTL_HID_GET_DEVICE_DESCRIPTOR:
      status = GetDeviceDescriptor(device, irp, capacity);
      break;
    case IOCTL_HID_GET_REPORT_DESCRIPTOR:
      status = CopyOut(irp, capacity, device.report_descriptor,
                       device.report_descriptor_length);
      break;
    case IOCTL_HID_GET_DEVICE_ATTRIBUTES:
      status = GetAttributes(device, irp, capacity);
      break;
    case IOCTL_HID_GET_STRING:
      status =
          GetString(device, irp, capacity,
                    reinterpret_cast<ULONG_PTR>(
                        stack->Parameters.DeviceIoControl.Type3InputBuffer));
      break;
    case IOCTL_HID_READ_REPORT:
      // Returns directly because DeviceTableRead completes or pends the IRP itself. Falling
      // through to the shared completion would complete it twice.
      return DeviceTableRead(&device, irp);
    case IOCTL_HID_ACTIVATE_DEVICE:
    case IOCTL_HID_DEACTIVATE_DEVICE:
      // Activation and deactivation change nothing, so both succeed.
      status = STATUS_SUCCESS;
      break;
    default:
      // Output and feature reports: the host under test only reads input,
      // so the virtual controller offers none.
      break;
  }
  irp->IoStatus.Status = status;
  IoCompleteRequest(irp, IO_NO_INCREMENT);
  return status;
}

}  // namespace vhid
