/*
 * Serves raw input calls from packets and devices held in memory. Packets handed to AddPacket stay
 * in a map under handles drawn from one counter. Deliver rewrites a single rolling packet, which
 * GetRawInputData checks before the map. Both queries answer through CopyOut's size protocol,
 * except where a packet or device is set up to answer otherwise. Calls outside the handler's use
 * are noted in misuse_ and refused with (UINT)-1.
 */
#include "tools/seams/packet_raw_input.h"

#include <cstring>
#include <utility>

#include "platform/raw_hid_packet.h"

namespace seams {
namespace {

// user32's failure value for both queries.
constexpr UINT kFailed = static_cast<UINT>(-1);

// user32's size protocol, shared by both queries.
UINT CopyOut(const std::vector<BYTE>& bytes, void* data, UINT* size) {
  const UINT needed = static_cast<UINT>(bytes.size());
  // A size query: a 24-byte packet sets *size to 24 and returns 0.
  if (data == nullptr) {
    *size = needed;
    return 0;
  }
  // With room for 16 of 24 bytes, nothing is copied, *size becomes 24 and the call fails.
  if (*size < needed) {
    *size = needed;
    return kFailed;
  }
  // An empty vector copies nothing and returns 0.
  if (!bytes.empty()) std::memcpy(data, bytes.data(), bytes.size());
  return needed;
}

}  // namespace

HRAWINPUT PacketRawInput::AddPacket(Packet packet) {
  // AddPacket and Deliver share this counter, so no handle is handed out twice. Starting at
  // 0x1000, a handle is never null.
  const HRAWINPUT handle = reinterpret_cast<HRAWINPUT>(next_packet_++);
  packets_[handle] = std::move(packet);
  return handle;
}

HRAWINPUT PacketRawInput::Deliver(HANDLE device, const BYTE* reports,
                                  DWORD report_length, DWORD report_count) {
  // The byte count is multiplied in std::size_t: 3 reports of 64 bytes give 192.
  WriteRawHidPacket(device, report_length, report_count, reports,
                    static_cast<std::size_t>(report_length) * report_count,
                    &delivered_.bytes);
  // A fresh handle each time makes the previous one stop matching delivered_handle_. It is not in
  // packets_ either, so FindPacket refuses it.
  delivered_handle_ = reinterpret_cast<HRAWINPUT>(next_packet_++);
  return delivered_handle_;
}

HRAWINPUT PacketRawInput::Deliver(
    HANDLE device, const std::vector<std::vector<BYTE>>& reports) {
  std::vector<BYTE> bytes;
  for (const std::vector<BYTE>& report : reports) {
    bytes.insert(bytes.end(), report.begin(), report.end());
  }
  // The first report sets the length, so `reports` must not be empty: two 8-byte reports give
  // length 8 and count 2.
  return Deliver(device, bytes.data(),
                 static_cast<DWORD>(reports.front().size()),
                 static_cast<DWORD>(reports.size()));
}

const PacketRawInput::Packet* PacketRawInput::FindPacket(
    HRAWINPUT input) const {
  // The null check keeps a null handle from matching before anything was delivered.
  if (input != nullptr && input == delivered_handle_) return &delivered_;
  const auto found = packets_.find(input);
  return found == packets_.end() ? nullptr : &found->second;
}

BOOL PacketRawInput::RegisterRawInputDevices(const RAWINPUTDEVICE* devices,
                                             UINT count, UINT entry_size) {
  // Always reports success; nothing is registered anywhere.
  registrations.push_back({{devices, devices + count}, entry_size});
  return 1;
}

UINT PacketRawInput::GetRawInputData(HRAWINPUT input, UINT command, void* data,
                                     UINT* size, UINT header_size) {
  if (command != RID_INPUT) {
    misuse_.push_back("GetRawInputData: command");
    return kFailed;
  }
  if (header_size != sizeof(RAWINPUTHEADER) || size == nullptr) {
    misuse_.push_back("GetRawInputData: header size or size pointer");
    return kFailed;
  }
  const Packet* packet = FindPacket(input);
  // An unknown handle fails without a misuse entry.
  if (packet == nullptr) return kFailed;
  if (data == nullptr) {
    *size =
        packet->reported_size.value_or(static_cast<UINT>(packet->bytes.size()));
    return 0;
  }
  const UINT copied = CopyOut(packet->bytes, data, size);
  if (copied == kFailed) return kFailed;
  // The scripted fetch result replaces the count only after a successful copy.
  return packet->fetch_result.value_or(copied);
}

UINT PacketRawInput::GetRawInputDeviceInfoW(HANDLE handle, UINT command,
                                            void* data, UINT* size) {
  const auto found = devices.find(handle);
  const Device* known = found == devices.end() ? nullptr : &found->second;
  // Device information and name are answered before the preparsed-data checks; a null size with
  // either command falls through to misuse.
  if (command == RIDI_DEVICEINFO && size != nullptr) {
    return DeviceInfo(known, data, size);
  }
  if (command == RIDI_DEVICENAME && size != nullptr) {
    return DeviceName(known, data, size);
  }
  if (command != RIDI_PREPARSEDDATA || size == nullptr) {
    misuse_.push_back("GetRawInputDeviceInfoW: command or size pointer");
    return kFailed;
  }
  if (found == devices.end()) return kFailed;
  Device& device = found->second;
  const bool fails = device.failures > 0;
  if (data == nullptr) {
    // Every size query counts, including the failing ones; fetches do not.
    ++discovery_attempts;
    // Each scripted failure uses up one of `failures`: with 2 and kSizeQueryFails, the third size
    // query gets the real size.
    if (fails && device.failure == PreparsedFailure::kSizeQueryFails) {
      --device.failures;
      return kFailed;
    }
    if (fails && device.failure == PreparsedFailure::kSizeIsZero) {
      --device.failures;
      *size = 0;
      return 0;
    }
    return CopyOut(device.preparsed, nullptr, size);
  }
  const UINT copied = CopyOut(device.preparsed, data, size);
  // A short fetch is used up only on a fetch that copied: 100 bytes of preparsed data return 99.
  if (copied != kFailed && fails &&
      device.failure == PreparsedFailure::kFetchFallsShort) {
    --device.failures;
    return copied - 1;
  }
  return copied;
}

UINT PacketRawInput::DeviceInfo(const Device* device, void* data, UINT* size) {
  RID_DEVICE_INFO info{};
  // The caller must give room for the whole record and set its cbSize, which is read back from its
  // own buffer.
  if (data == nullptr || *size < sizeof(info)) {
    misuse_.push_back("RIDI_DEVICEINFO: no room for the record");
    return kFailed;
  }
  std::memcpy(&info, data, sizeof(info));
  if (info.cbSize != sizeof(info)) {
    misuse_.push_back("RIDI_DEVICEINFO: cbSize not set");
    return kFailed;
  }
  if (device == nullptr || !device->info.has_value()) return kFailed;
  // Only dwType and hid are written; the rest of the caller's record is handed back as it came.
  info.dwType = RIM_TYPEHID;
  info.hid = *device->info;
  std::memcpy(data, &info, sizeof(info));
  return sizeof(info);
}

UINT PacketRawInput::DeviceName(const Device* device, void* data, UINT* size) {
  if (device == nullptr || !device->interface_path.has_value()) return kFailed;
  // Counted in characters, terminator included.
  const std::u16string& path = *device->interface_path;
  // A 10-character path counts 11 units and copies 22 bytes.
  const UINT units = static_cast<UINT>(path.size() + 1);
  if (data == nullptr) {
    *size = units;
    return 0;
  }
  // Unlike CopyOut, a short buffer is not told the size.
  if (*size < units) return kFailed;
  std::memcpy(data, path.c_str(), units * sizeof(char16_t));
  return units;
}

}  // namespace seams
