// Raw input for tests: the tools' packet-serving raw input under the tests'
// name, and helpers that tests use to write packets and handles.
#ifndef TESTS_SUPPORT_SCRIPTED_RAW_INPUT_H_
#define TESTS_SUPPORT_SCRIPTED_RAW_INPUT_H_

#include <cstdint>
#include <vector>

#include "platform/raw_hid_packet.h"
#include "tools/seams/packet_raw_input.h"

namespace ostrel::test {

using ScriptedRawInput = seams::PacketRawInput;

// A HID packet as GetRawInputData hands it over: header, dwSizeHid, dwCount,
// then the reports back to back.
inline std::vector<BYTE> HidPacket(HANDLE device, DWORD report_length,
                                   DWORD report_count,
                                   const std::vector<BYTE>& report_bytes) {
  std::vector<BYTE> packet;
  WriteRawHidPacket(device, report_length, report_count, report_bytes.data(),
                    report_bytes.size(), &packet);
  return packet;
}

template <typename T>
T* FakeHandle(std::uintptr_t value) {
  return reinterpret_cast<T*>(value);
}

}  // namespace ostrel::test

#endif  // TESTS_SUPPORT_SCRIPTED_RAW_INPUT_H_
