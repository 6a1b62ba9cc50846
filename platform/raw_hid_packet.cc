/*
 * Reads and writes raw-input HID packets with memcpy at fixed offsets, so the byte buffer needs no
 * alignment and no RAWINPUT is cast over it. Reading takes the header and both RAWHID fields and
 * caps the count of reports at what the bytes hold. Writing lays out header, fields and reports
 * over a reused vector.
 */
#include "platform/raw_hid_packet.h"

#include <algorithm>
#include <cstring>

bool ReadRawHidPacket(const BYTE* bytes, std::size_t size,
                      RawHidPacket* packet) {
  // Too few bytes for the header and both fields: packet is left untouched.
  if (size < kRawHidReportsOffset) return false;
  constexpr std::size_t kRawHid = sizeof(RAWINPUTHEADER);
  std::memcpy(&packet->header, bytes, sizeof(RAWINPUTHEADER));
  std::memcpy(&packet->report_length,
              bytes + kRawHid + offsetof(RAWHID, dwSizeHid), sizeof(DWORD));
  std::memcpy(&packet->claimed_count,
              bytes + kRawHid + offsetof(RAWHID, dwCount), sizeof(DWORD));
  packet->whole_reports = 0;
  // A zero report length would divide by zero below; whole_reports stays 0.
  if (packet->report_length != 0) {
    // E.g. 40 bytes after the offset, 12-byte reports and a claim of 4: 3 fit, whole_reports is 3
    // and complete() is false.
    const std::size_t fitting =
        (size - kRawHidReportsOffset) / packet->report_length;
    packet->whole_reports = static_cast<DWORD>(
        std::min<std::size_t>(packet->claimed_count, fitting));
  }
  return true;
}

void WriteRawHidPacket(HANDLE device, DWORD report_length, DWORD count,
                       const BYTE* reports, std::size_t size,
                       std::vector<BYTE>* packet, DWORD type) {
  // resize() keeps the capacity, so steady input reuses the buffer; every
  // byte is written below.
  packet->resize(kRawHidReportsOffset + size);
  RAWINPUTHEADER header{};
  header.dwType = type;
  // dwSize counts the whole packet, header included.
  header.dwSize = static_cast<DWORD>(packet->size());
  header.hDevice = device;
  BYTE* const bytes = packet->data();
  std::memcpy(bytes, &header, sizeof header);
  std::memcpy(bytes + sizeof header + offsetof(RAWHID, dwSizeHid),
              &report_length, sizeof(DWORD));
  std::memcpy(bytes + sizeof header + offsetof(RAWHID, dwCount), &count,
              sizeof(DWORD));
  // With nothing to copy, reports is not touched, so it may then be null.
  if (size != 0) std::memcpy(bytes + kRawHidReportsOffset, reports, size);
}
