/*
 * Stands in for user32's raw input: Deliver stores one packet and returns a handle for it,
 * GetRawInputData gives that packet back, and GetRawInputDeviceInfoW serves preparsed data set per
 * device, both through CopyOut's size protocol.
 */
#include "tools/recording/packet_raw_input.h"

#include <cstring>
#include <utility>

#include "platform/raw_hid_packet.h"

namespace recording {
namespace {

// The UINT value of -1, which the raw-input calls return on failure.
constexpr UINT kFailed = static_cast<UINT>(-1);

UINT CopyOut(const std::vector<BYTE>& bytes, void* data, UINT* size) {
  if (size == nullptr) return kFailed;
  const UINT needed = static_cast<UINT>(bytes.size());
  // A null buffer is the size query, which reports the size and returns 0; a buffer that is too
  // small gets the needed size back and fails.
  if (data == nullptr) {
    *size = needed;
    return 0;
  }
  if (*size < needed) {
    *size = needed;
    return kFailed;
  }
  std::memcpy(data, bytes.data(), bytes.size());
  return needed;
}

}  // namespace

PacketRawInput::Bytes PacketRawInput::BuildPacket(
    HANDLE device, DWORD size_hid, DWORD count,
    const std::vector<std::uint8_t>& reports) {
  Bytes packet;
  WriteRawHidPacket(device, size_hid, count, reports.data(), reports.size(),
                    &packet);
  return packet;
}

void PacketRawInput::SetPreparsedData(HANDLE device, Bytes preparsed_data) {
  // A second call for the same handle replaces its blob.
  preparsed_data_[device] = std::move(preparsed_data);
}

void PacketRawInput::Forget(HANDLE device) { preparsed_data_.erase(device); }

HRAWINPUT PacketRawInput::Deliver(Bytes packet) {
  packet_ = std::move(packet);
  ++packet_number_;
  // The counter is the handle, so the first packet is 1, 0 means nothing has been delivered, and a
  // handle from before the latest delivery no longer matches.
  return reinterpret_cast<HRAWINPUT>(packet_number_);
}

BOOL PacketRawInput::RegisterRawInputDevices(const RAWINPUTDEVICE*, UINT,
                                             UINT) {
  return 1;
}

UINT PacketRawInput::GetRawInputData(HRAWINPUT input, UINT command, void* data,
                                     UINT* size, UINT header_size) {
  if (packet_number_ == 0 ||
      input != reinterpret_cast<HRAWINPUT>(packet_number_) ||
      command != RID_INPUT || header_size != sizeof(RAWINPUTHEADER)) {
    return kFailed;
  }
  return CopyOut(packet_, data, size);
}

UINT PacketRawInput::GetRawInputDeviceInfoW(HANDLE device, UINT command,
                                            void* data, UINT* size) {
  auto found = preparsed_data_.find(device);
  // Any other command fails, even for a device that has a blob.
  if (found == preparsed_data_.end() || command != RIDI_PREPARSEDDATA) {
    return kFailed;
  }
  return CopyOut(found->second, data, size);
}

}  // namespace recording
