// The layout of a raw-input HID packet, as GetRawInputData hands it over:
// its RAWINPUTHEADER, then RAWHID's dwSizeHid and dwCount, then the reports
// back to back. Every reader and writer of such packets goes through here.
#ifndef PLATFORM_RAW_HID_PACKET_H_
#define PLATFORM_RAW_HID_PACKET_H_

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/windows_types.h"

// Where the first report starts.
inline constexpr std::size_t kRawHidReportsOffset =
    sizeof(RAWINPUTHEADER) + offsetof(RAWHID, bRawData);

struct RawHidPacket {
  RAWINPUTHEADER header{};
  DWORD report_length = 0;  // dwSizeHid
  DWORD claimed_count = 0;  // dwCount
  // The reports that lie wholly inside the packet, however many it claims;
  // 0 when reports are zero bytes long.
  DWORD whole_reports = 0;

  // Where report `index` starts, from the packet's first byte.
  std::size_t report_offset(DWORD index) const {
    return kRawHidReportsOffset + std::size_t{index} * report_length;
  }
  // Every report it claims lies inside it.
  bool complete() const { return whole_reports == claimed_count; }
};

// Reads the header and RAWHID fields of the `size` bytes at `bytes`. False
// when they are too few to hold them; the header's type is not checked.
bool ReadRawHidPacket(const BYTE* bytes, std::size_t size,
                      RawHidPacket* packet);

// A packet of `type` from `device`: header, then `count` reports of
// `report_length` bytes each, the `size` bytes at `reports`. Written over
// `packet`, whose buffer is reused.
void WriteRawHidPacket(HANDLE device, DWORD report_length, DWORD count,
                       const BYTE* reports, std::size_t size,
                       std::vector<BYTE>* packet, DWORD type = RIM_TYPEHID);

#endif  // PLATFORM_RAW_HID_PACKET_H_
