// Raw input that serves packets it is handed: the replay tool plays scripts
// and recordings through it, and the tests, fuzz targets and benchmarks
// script the handler's raw input with it. Packets by handle, preparsed data,
// device information and interface path by device, a record of every
// registration (which reaches no system: whoever owns the real raw input
// keeps it), and user32's size protocol for the queries (a null buffer asks
// for the size; a buffer that is too small gets nothing, and is told the
// size).
#ifndef TOOLS_SEAMS_PACKET_RAW_INPUT_H_
#define TOOLS_SEAMS_PACKET_RAW_INPUT_H_

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/raw_input_api.h"

namespace seams {

class PacketRawInput : public RawInputApi {
 public:
  struct Packet {
    std::vector<BYTE> bytes;
    // The size query's answer, when it is not the packet's size.
    std::optional<UINT> reported_size = std::nullopt;
    // The fetch's result, when it is not the number of bytes copied.
    std::optional<UINT> fetch_result = std::nullopt;
  };

  enum class PreparsedFailure {
    kSizeQueryFails,   // returns (UINT)-1
    kSizeIsZero,       // returns 0 with a size of 0
    kFetchFallsShort,  // the fetch returns one byte less than the size
  };
  struct Device {
    std::vector<BYTE> preparsed;
    // The first this many discovery attempts fail in the given way.
    int failures = 0;
    PreparsedFailure failure = PreparsedFailure::kSizeQueryFails;
    // RIDI_DEVICEINFO's answer; the call fails without one.
    std::optional<RID_DEVICE_INFO_HID> info;
    // RIDI_DEVICENAME's answer, terminator excluded; the call fails without.
    std::optional<std::u16string> interface_path;
  };

  struct Registration {
    std::vector<RAWINPUTDEVICE> entries;
    UINT entry_size;
  };

  // A packet whose handle stays valid as long as this object.
  HRAWINPUT AddPacket(Packet packet);
  // The packet of `report_count` reports of `report_length` bytes each that
  // lie back to back at `reports`. It takes the place of the packet
  // delivered before, whose handle is then refused, and reuses its buffer,
  // so that a steady stream allocates nothing here.
  HRAWINPUT Deliver(HANDLE device, const BYTE* reports, DWORD report_length,
                    DWORD report_count);
  // The same for `reports`, at least one, all as long as the first.
  HRAWINPUT Deliver(HANDLE device,
                    const std::vector<std::vector<BYTE>>& reports);

  BOOL RegisterRawInputDevices(const RAWINPUTDEVICE* devices, UINT count,
                               UINT entry_size) override;
  UINT GetRawInputData(HRAWINPUT input, UINT command, void* data, UINT* size,
                       UINT header_size) override;
  UINT GetRawInputDeviceInfoW(HANDLE device, UINT command, void* data,
                              UINT* size) override;

  std::map<HANDLE, Device> devices;
  std::vector<Registration> registrations;
  // Size queries for preparsed data, successful or not.
  int discovery_attempts = 0;

  // Calls with another command or header size than the handler's; each is
  // refused as user32 would refuse it.
  const std::vector<std::string>& misuse() const { return misuse_; }

 private:
  const Packet* FindPacket(HRAWINPUT input) const;
  UINT DeviceInfo(const Device* device, void* data, UINT* size);
  UINT DeviceName(const Device* device, void* data, UINT* size);

  std::map<HRAWINPUT, Packet> packets_;
  std::uintptr_t next_packet_ = 0x1000;
  Packet delivered_;
  HRAWINPUT delivered_handle_ = nullptr;
  std::vector<std::string> misuse_;
};

}  // namespace seams

#endif  // TOOLS_SEAMS_PACKET_RAW_INPUT_H_
