// The HID minidriver interface of hidclass.sys. mingw ships no hidport.h,
// and its ddk/hidclass.h numbers the internal HID requests 0..5, which is
// not what hidclass sends, so the declarations used here follow the driver
// kit's documented definitions.
#ifndef TESTS_VIRTUAL_CONTROLLER_DRIVER_HID_MINIDRIVER_H_
#define TESTS_VIRTUAL_CONTROLLER_DRIVER_HID_MINIDRIVER_H_

#include "kernel.h"

namespace vhid {

constexpr ULONG kHidRevision = 1;

struct HID_MINIDRIVER_REGISTRATION {
  ULONG Revision;
  PDRIVER_OBJECT DriverObject;
  PUNICODE_STRING RegistryPath;
  ULONG DeviceExtensionSize;
  BOOLEAN DevicesArePolled;
  UCHAR Reserved[3];
};
static_assert(sizeof(HID_MINIDRIVER_REGISTRATION) == 32, "x64 layout");

// hidclass's extension of the functional device object it creates for us.
struct HID_DEVICE_EXTENSION {
  PDEVICE_OBJECT PhysicalDeviceObject;
  PDEVICE_OBJECT NextDeviceObject;
  PVOID MiniDeviceExtension;
};
static_assert(sizeof(HID_DEVICE_EXTENSION) == 24, "x64 layout");

#pragma pack(push, 1)
struct HID_DESCRIPTOR {
  UCHAR bLength;
  UCHAR bDescriptorType;
  USHORT bcdHID;
  UCHAR bCountry;
  UCHAR bNumDescriptors;
  struct {
    UCHAR bReportType;
    USHORT wReportLength;
  } DescriptorList[1];
};
#pragma pack(pop)
static_assert(sizeof(HID_DESCRIPTOR) == 9, "USB HID class descriptor");

constexpr UCHAR kHidHidDescriptorType = 0x21;
constexpr UCHAR kHidReportDescriptorType = 0x22;

struct HID_DEVICE_ATTRIBUTES {
  ULONG Size;
  USHORT VendorID;
  USHORT ProductID;
  USHORT VersionNumber;
  USHORT Reserved[11];
};
static_assert(sizeof(HID_DEVICE_ATTRIBUTES) == 32, "documented layout");

// IOCTL_HID_GET_STRING's Type3InputBuffer: string id in the low 16 bits,
// language id in the high 16 bits.
constexpr ULONG kHidStringManufacturer = 14;
constexpr ULONG kHidStringProduct = 15;
constexpr ULONG kHidStringSerialNumber = 16;
// Wine 8's hidclass asks with 1, 2 and 3 instead (the order of the
// HID_STRING_TYPE enumeration); answer both.
constexpr ULONG kWineHidStringManufacturer = 1;
constexpr ULONG kWineHidStringProduct = 2;
constexpr ULONG kWineHidStringSerialNumber = 3;

// HID_CTL_CODE(id): CTL_CODE(FILE_DEVICE_KEYBOARD, id, METHOD_NEITHER,
// FILE_ANY_ACCESS).
constexpr ULONG HidCtlCode(ULONG id) { return (0x0Bul << 16) | (id << 2) | 3; }

constexpr ULONG IOCTL_HID_GET_DEVICE_DESCRIPTOR = HidCtlCode(0);
constexpr ULONG IOCTL_HID_GET_REPORT_DESCRIPTOR = HidCtlCode(1);
constexpr ULONG IOCTL_HID_READ_REPORT = HidCtlCode(2);
constexpr ULONG IOCTL_HID_WRITE_REPORT = HidCtlCode(3);
constexpr ULONG IOCTL_HID_GET_STRING = HidCtlCode(4);
constexpr ULONG IOCTL_HID_ACTIVATE_DEVICE = HidCtlCode(7);
constexpr ULONG IOCTL_HID_DEACTIVATE_DEVICE = HidCtlCode(8);
constexpr ULONG IOCTL_HID_GET_DEVICE_ATTRIBUTES = HidCtlCode(9);
static_assert(IOCTL_HID_GET_DEVICE_DESCRIPTOR == 0x000B0003, "HID_CTL_CODE");
static_assert(IOCTL_HID_READ_REPORT == 0x000B000B, "HID_CTL_CODE");
static_assert(IOCTL_HID_GET_DEVICE_ATTRIBUTES == 0x000B0027, "HID_CTL_CODE");

}  // namespace vhid

extern "C" NTSTATUS NTAPI
HidRegisterMinidriver(vhid::HID_MINIDRIVER_REGISTRATION* registration);

#endif  // TESTS_VIRTUAL_CONTROLLER_DRIVER_HID_MINIDRIVER_H_
