#include "tests/native/manual_controls/scripted_raw_input.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

namespace ostrel::test {

std::vector<BYTE> HidPacket(HANDLE device, DWORD report_length,
                            DWORD report_count,
                            const std::vector<BYTE>& report_bytes) {
  RAWINPUTHEADER header{};
  header.dwType = RIM_TYPEHID;
  header.hDevice = device;
  // These two DWORDs fill the size and count that follow the header. They are not checked against
  // report_bytes, so a packet can claim more reports than it carries.
  const DWORD counts[] = {report_length, report_count};
  // Sized once and filled by copies: g++ 12 at -O2 warns falsely
  // (-Warray-bounds) about growing a vector by insert here.
  const std::size_t reports_offset = sizeof(header) + sizeof(counts);
  std::vector<BYTE> packet(reports_offset + report_bytes.size());
  // dwSize is the length of the whole packet, reports included.
  header.dwSize = static_cast<DWORD>(packet.size());
  std::memcpy(packet.data(), &header, sizeof(header));
  std::memcpy(packet.data() + sizeof(header), counts, sizeof(counts));
  // The copy is skipped when there are no reports, since data() of an empty vector may be null.
  if (!report_bytes.empty()) {
    std::memcpy(packet.data() + reports_offset, report_bytes.data(),
                report_bytes.size());
  }
  return packet;
}

HRAWINPUT ScriptedRawInput::AddPacket(Packet packet) {
  // Handles count up from next_packet_, so each added packet gets a handle of its own.
  const HRAWINPUT handle = FakeHandle<HRAWINPUT__>(next_packet_++);
  packets_[handle] = std::move(packet);
  return handle;
}

BOOL ScriptedRawInput::RegisterRawInputDevices(const RAWINPUTDEVICE* devices,
                                               UINT count, UINT entry_size) {
  // Each registration is kept with its entry size for the test to inspect, and the call always
  // reports success.
  registrations.push_back({{devices, devices + count}, entry_size});
  return 1;
}

UINT ScriptedRawInput::GetRawInputData(HRAWINPUT input, UINT command,
                                       void* data, UINT* size,
                                       UINT header_size) {
  constexpr UINT kFailed = static_cast<UINT>(-1);
  if (command != RID_INPUT) misuse_.push_back("GetRawInputData: command");
  if (header_size != sizeof(RAWINPUTHEADER)) {
    misuse_.push_back("GetRawInputData: header size");
  }
  const auto found = packets_.find(input);
  if (found == packets_.end()) return kFailed;
  const Packet& packet = found->second;
  const UINT packet_size = static_cast<UINT>(packet.bytes.size());
  // A size query returns reported_size when one is scripted, which lets a packet claim a size
  // other than its real one.
  if (data == nullptr) {
    *size = packet.reported_size.value_or(packet_size);
    return 0;
  }
  // Windows copies nothing into a buffer that is too small.
  if (*size < packet_size) return kFailed;
  std::memcpy(data, packet.bytes.data(), packet.bytes.size());
  // fetch_result can script a return value that differs from the number of bytes copied; by
  // default the return is the packet size.
  return packet.fetch_result.value_or(packet_size);
}

UINT ScriptedRawInput::GetRawInputDeviceInfoW(HANDLE handle, UINT command,
                                              void* data, UINT* size) {
  constexpr UINT kFailed = static_cast<UINT>(-1);
  const auto found = devices.find(handle);
  // Device info and name are handled before the misuse check, so only commands other than these
  // three are recorded.
  if (command == RIDI_DEVICEINFO) {
    return DeviceInfo(found == devices.end() ? nullptr : &found->second, data,
                      size);
  }
  if (command == RIDI_DEVICENAME) {
    return DeviceName(found == devices.end() ? nullptr : &found->second, data,
                      size);
  }
  if (command != RIDI_PREPARSEDDATA) {
    misuse_.push_back("GetRawInputDeviceInfoW: command");
  }
  if (found == devices.end()) return kFailed;
  Device& device = found->second;
  const UINT preparsed_size = static_cast<UINT>(device.preparsed.size());
  if (data == nullptr) {
    // Only size queries count as discovery attempts. kSizeQueryFails and kSizeIsZero each use up
    // one scripted failure here.
    ++discovery_attempts;
    if (device.failures > 0 &&
        device.failure == PreparsedFailure::kSizeQueryFails) {
      --device.failures;
      return kFailed;
    }
    if (device.failures > 0 &&
        device.failure == PreparsedFailure::kSizeIsZero) {
      --device.failures;
      *size = 0;
      return 0;
    }
    *size = preparsed_size;
    return 0;
  }
  // A buffer that is too small fails without using up a scripted failure.
  if (*size < preparsed_size) return kFailed;
  std::memcpy(data, device.preparsed.data(), device.preparsed.size());
  // kFetchFallsShort lets the size query pass but makes the fetch return one byte fewer than it
  // copied.
  if (device.failures > 0 &&
      device.failure == PreparsedFailure::kFetchFallsShort) {
    --device.failures;
    return preparsed_size - 1;
  }
  return preparsed_size;
}

UINT ScriptedRawInput::DeviceInfo(const Device* device, void* data,
                                  UINT* size) {
  constexpr UINT kFailed = static_cast<UINT>(-1);
  RID_DEVICE_INFO info{};
  // This command needs a caller buffer with cbSize already set, so a null buffer counts as misuse
  // here rather than as a size query.
  if (data == nullptr || *size < sizeof(info)) {
    misuse_.push_back("RIDI_DEVICEINFO: no room for the record");
    return kFailed;
  }
  // The caller's record is read in to check cbSize; the type and HID part are then overwritten
  // with the device's info.
  std::memcpy(&info, data, sizeof(info));
  if (info.cbSize != sizeof(info)) {
    misuse_.push_back("RIDI_DEVICEINFO: cbSize not set");
    return kFailed;
  }
  if (device == nullptr || !device->info.has_value()) return kFailed;
  info.dwType = RIM_TYPEHID;
  info.hid = *device->info;
  std::memcpy(data, &info, sizeof(info));
  return sizeof(info);
}

UINT ScriptedRawInput::DeviceName(const Device* device, void* data,
                                  UINT* size) {
  constexpr UINT kFailed = static_cast<UINT>(-1);
  if (device == nullptr || !device->interface_path.has_value()) return kFailed;
  // Counted in characters, terminator included.
  const std::u16string& path = *device->interface_path;
  // A path of two characters needs 3 units, and the copy moves 3 times sizeof(char16_t), which is
  // 6 bytes.
  const UINT units = static_cast<UINT>(path.size() + 1);
  if (data == nullptr) {
    *size = units;
    return 0;
  }
  if (*size < units) return kFailed;
  std::memcpy(data, path.c_str(), units * sizeof(char16_t));
  return units;
}

}  // namespace ostrel::test
