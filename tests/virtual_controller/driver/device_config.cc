/*
 * Loads a virtual device's settings from its Plug and Play device key: the instance number, vendor
 * and product ids, version, report descriptor, product name and product delay. QueryValue makes a
 * two-call size query and returns a pool buffer that its caller must free. ReadDword, ReadUshort
 * and ReadProduct narrow that buffer into VirtualDevice fields. RegistryKey closes the key on
 * every return path of LoadDeviceConfig. The descriptor buffer that LoadDeviceConfig allocates
 * stays with the device until FreeDeviceConfig releases it.
 */
#include "device_config.h"

namespace vhid {
namespace {

// Owns one registry handle and closes it in its destructor. Copying is deleted so that the handle
// is closed exactly once.
class RegistryKey {
 public:
  explicit RegistryKey(HANDLE handle) : handle_(handle) {}
  ~RegistryKey() { ZwClose(handle_); }
  RegistryKey(const RegistryKey&) = delete;
  RegistryKey& operator=(const RegistryKey&) = delete;
  HANDLE get() const { return handle_; }

 private:
  HANDLE handle_;
};

// Returns the value's KEY_VALUE_PARTIAL_INFORMATION from the pool, or null
// when it is missing or not of `type`.
KEY_VALUE_PARTIAL_INFORMATION* QueryValue(HANDLE key, const wchar_t* name,
                                          ULONG type) {
  UNICODE_STRING value_name;
  RtlInitUnicodeString(&value_name, name);
  ULONG size = 0;
  // This first call passes no buffer and only learns the size. Any status other than the two "too
  // small" codes means the value is missing or unreadable.
  NTSTATUS status = ZwQueryValueKey(
      key, &value_name, KeyValuePartialInformation, nullptr, 0, &size);
  if (status != STATUS_BUFFER_TOO_SMALL && status != STATUS_BUFFER_OVERFLOW) {
    return nullptr;
  }
  auto* info = static_cast<KEY_VALUE_PARTIAL_INFORMATION*>(
      ExAllocatePoolWithTag(PagedPool, size, kPoolTag));
  if (info == nullptr) return nullptr;
  status = ZwQueryValueKey(key, &value_name, KeyValuePartialInformation, info,
                           size, &size);
  // A value of the wrong type is treated the same as a missing one.
  if (!NT_SUCCESS(status) || info->Type != type) {
    ExFreePoolWithTag(info, kPoolTag);
    return nullptr;
  }
  return info;
}

bool ReadDword(HANDLE key, const wchar_t* name, ULONG* value) {
  KEY_VALUE_PARTIAL_INFORMATION* info = QueryValue(key, name, REG_DWORD);
  if (info == nullptr) return false;
  // A REG_DWORD whose data is not exactly four bytes is treated as absent.
  const bool ok = info->DataLength == sizeof(ULONG);
  if (ok) RtlCopyMemory(value, info->Data, sizeof(ULONG));
  ExFreePoolWithTag(info, kPoolTag);
  return ok;
}

bool ReadUshort(HANDLE key, const wchar_t* name, USHORT* value) {
  ULONG wide = 0;
  // A value above 0xFFFF is refused rather than truncated. For example, 0x1045E fails instead of
  // becoming 0x045E.
  if (!ReadDword(key, name, &wide) || wide > 0xFFFF) return false;
  *value = static_cast<USHORT>(wide);
  return true;
}

// Copies at most kMaxProductChars characters; the name only labels the
// device, so a longer one is shortened rather than refused.
void ReadProduct(HANDLE key, VirtualDevice* device) {
  static const wchar_t kDefault[] = L"Ostrel virtual controller";
  const wchar_t* source = kDefault;
  // Length of the default name, without its terminator.
  ULONG chars = sizeof(kDefault) / sizeof(wchar_t) - 1;
  KEY_VALUE_PARTIAL_INFORMATION* info = QueryValue(key, kValueProduct, REG_SZ);
  if (info != nullptr) {
    source = reinterpret_cast<const wchar_t*>(info->Data);
    // Trailing nulls in the REG_SZ data are dropped. The 10 bytes of "Pad\0\0" give 5 characters,
    // then 3.
    chars = info->DataLength / sizeof(wchar_t);
    while (chars > 0 && source[chars - 1] == L'\0') --chars;
  }
  // The product field must hold kMaxProductChars + 1 characters, because the terminator is written
  // after the last copied character.
  if (chars > kMaxProductChars) chars = kMaxProductChars;
  RtlCopyMemory(device->product, source, chars * sizeof(wchar_t));
  device->product[chars] = L'\0';
  // Freed only after the copy, because source may point into info.
  if (info != nullptr) ExFreePoolWithTag(info, kPoolTag);
}

}  // namespace

NTSTATUS LoadDeviceConfig(PDEVICE_OBJECT physical_device,
                          VirtualDevice* device) {
  HANDLE handle = nullptr;
  NTSTATUS status = IoOpenDeviceRegistryKey(
      physical_device, PLUGPLAY_REGKEY_DEVICE, KEY_READ, &handle);
  if (!NT_SUCCESS(status)) {
    DbgPrint("ostrel_vhid: no device key (0x%08lx)\n", status);
    return status;
  }
  // Closes the handle on every return below.
  RegistryKey key(handle);

  ULONG instance = 0;
  // If any identity value is missing, wrongly typed or out of range, the whole load fails. Nothing
  // has been allocated yet, so this return needs no cleanup.
  if (!ReadDword(key.get(), kValueInstance, &instance) ||
      instance > kMaxInstance ||
      !ReadUshort(key.get(), kValueVendorId, &device->vendor_id) ||
      !ReadUshort(key.get(), kValueProductId, &device->product_id) ||
      !ReadUshort(key.get(), kValueVersion, &device->version)) {
    DbgPrint("ostrel_vhid: device key lacks a valid identity\n");
    return STATUS_DEVICE_CONFIGURATION_ERROR;
  }
  device->instance = instance;

  KEY_VALUE_PARTIAL_INFORMATION* descriptor =
      QueryValue(key.get(), kValueDescriptor, REG_BINARY);
  // An empty descriptor, or one longer than kMaxDescriptorLength, counts as unusable. The query
  // buffer is freed on this path too.
  if (descriptor == nullptr || descriptor->DataLength == 0 ||
      descriptor->DataLength > kMaxDescriptorLength) {
    DbgPrint("ostrel_vhid: instance %lu: no usable report descriptor\n",
             instance);
    if (descriptor != nullptr) ExFreePoolWithTag(descriptor, kPoolTag);
    return STATUS_DEVICE_CONFIGURATION_ERROR;
  }
  // The descriptor gets its own buffer so the query buffer can be freed now. FreeDeviceConfig
  // releases this copy.
  device->report_descriptor = static_cast<UCHAR*>(
      ExAllocatePoolWithTag(NonPagedPool, descriptor->DataLength, kPoolTag));
  if (device->report_descriptor == nullptr) {
    ExFreePoolWithTag(descriptor, kPoolTag);
    return STATUS_INSUFFICIENT_RESOURCES;
  }
  RtlCopyMemory(device->report_descriptor, descriptor->Data,
                descriptor->DataLength);
  device->report_descriptor_length = descriptor->DataLength;
  ExFreePoolWithTag(descriptor, kPoolTag);
  // Unknown lengths do not fail the load. The device still loads, and CheckLength then accepts any
  // report that fits the read buffer.
  device->lengths_known =
      ComputeReportLengths(device->report_descriptor,
                           device->report_descriptor_length, &device->lengths);
  if (!device->lengths_known) {
    DbgPrint("ostrel_vhid: instance %lu: report lengths unknown\n", instance);
  }

  ReadProduct(key.get(), device);
  ULONG delay_ms = 0;
  // A delay that is missing, wrongly typed or above kMaxProductDelayMs becomes zero instead of
  // failing the load.
  device->product_delay_ms =
      ReadDword(key.get(), kValueProductDelayMs, &delay_ms) &&
              delay_ms <= kMaxProductDelayMs
          ? delay_ms
          : 0;
  return STATUS_SUCCESS;
}

// The pointer is cleared, so a second call frees nothing.
void FreeDeviceConfig(VirtualDevice* device) {
  if (device->report_descriptor != nullptr) {
    ExFreePoolWithTag(device->report_descriptor, kPoolTag);
    device->report_descriptor = nullptr;
  }
  device->report_descriptor_length = 0;
}

}  // namespace vhid
