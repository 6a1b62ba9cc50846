/*
 * Stands in for user32's Raw Input with a single device whose preparsed data is fixed at
 * construction. Deliver lays out one RAWINPUT packet of HID reports in packet_ and hands out a
 * handle numbered by a packet counter. GetRawInputData answers only for the newest handle. Both
 * queries share user32's two-step size protocol through CopyOut, and registration always succeeds.
 */
#include "tools/replay/scripted_raw_input.h"

#include <cstddef>
#include <cstring>
#include <utility>

namespace replay {
namespace {

// user32 reports failure of these queries as (UINT)-1.
constexpr UINT kFailed = static_cast<UINT>(-1);
// RAWHID's dwSizeHid and dwCount come before the report bytes.
constexpr std::size_t kRawHidPrefix = 2 * sizeof(DWORD);

void PutDword(DWORD value, BYTE* at) { std::memcpy(at, &value, sizeof value); }

// The size protocol that user32 uses for both queries.
UINT CopyOut(const std::vector<BYTE>& bytes, void* data, UINT* size) {
  // A null buffer asks for the size: the answer is 0 with *size set. A buffer that is too small
  // fails, with *size set to what is needed.
  if (size == nullptr) return kFailed;
  const UINT needed = static_cast<UINT>(bytes.size());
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

ScriptedRawInput::ScriptedRawInput(std::vector<BYTE> preparsed_data)
    : preparsed_data_(std::move(preparsed_data)) {}

HANDLE ScriptedRawInput::Device() {
  // A fixed nonzero value, so every call gets the same handle for the one device.
  return reinterpret_cast<HANDLE>(static_cast<std::uintptr_t>(0x0D0C));
}

HRAWINPUT ScriptedRawInput::Deliver(
    const std::vector<std::vector<std::uint8_t>>& reports) {
  const std::size_t report_length = reports.front().size();
  // The layout is header, then dwSizeHid and dwCount, then the reports back to back; two reports
  // of 10 bytes take sizeof(RAWINPUTHEADER) + 8 + 20 bytes.
  packet_.assign(
      sizeof(RAWINPUTHEADER) + kRawHidPrefix + report_length * reports.size(),
      0);
  RAWINPUTHEADER header = {};
  header.dwType = RIM_TYPEHID;
  header.dwSize = static_cast<DWORD>(packet_.size());
  header.hDevice = Device();
  std::memcpy(packet_.data(), &header, sizeof header);
  BYTE* hid = packet_.data() + sizeof(RAWINPUTHEADER);
  PutDword(static_cast<DWORD>(report_length), hid);
  PutDword(static_cast<DWORD>(reports.size()), hid + sizeof(DWORD));
  BYTE* at = hid + kRawHidPrefix;
  for (const std::vector<std::uint8_t>& report : reports) {
    std::memcpy(at, report.data(), report.size());
    at += report.size();
  }
  // The handle is the packet counter, so the handle from an earlier Deliver no longer matches and
  // fails.
  ++packet_number_;
  return reinterpret_cast<HRAWINPUT>(packet_number_);
}

BOOL ScriptedRawInput::RegisterRawInputDevices(const RAWINPUTDEVICE*, UINT,
                                               UINT) {
  return 1;
}

UINT ScriptedRawInput::GetRawInputData(HRAWINPUT input, UINT command,
                                       void* data, UINT* size,
                                       UINT header_size) {
  // A count of 0 means nothing has been delivered yet. The header size must also match, as user32
  // requires.
  if (packet_number_ == 0 ||
      input != reinterpret_cast<HRAWINPUT>(packet_number_) ||
      command != RID_INPUT || header_size != sizeof(RAWINPUTHEADER)) {
    return kFailed;
  }
  return CopyOut(packet_, data, size);
}

UINT ScriptedRawInput::GetRawInputDeviceInfoW(HANDLE device, UINT command,
                                              void* data, UINT* size) {
  if (device != Device() || command != RIDI_PREPARSEDDATA) return kFailed;
  return CopyOut(preparsed_data_, data, size);
}

}  // namespace replay
