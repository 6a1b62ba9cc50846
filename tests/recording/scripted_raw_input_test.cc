// The scripted raw input that the replay tool plays its packets through,
// built with the Windows headers.
#include "tests/support/scripted_raw_input.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <vector>

namespace ostrel::test {
namespace {

constexpr UINT kFailed = static_cast<UINT>(-1);
constexpr UINT kHeaderSize = sizeof(RAWINPUTHEADER);
const HANDLE kDevice = FakeHandle<void>(0x0D0C);

TEST(ScriptedRawInputTest, PacketHoldsTheReportsBackToBack) {
  ScriptedRawInput raw_input;
  raw_input.devices[kDevice].preparsed = {0xAA};
  HRAWINPUT input =
      raw_input.Deliver(kDevice, {{0x01, 0x10, 0x11}, {0x01, 0x20, 0x21}});

  UINT size = 0;
  EXPECT_EQ(
      raw_input.GetRawInputData(input, RID_INPUT, nullptr, &size, kHeaderSize),
      0u);
  // Header, RAWHID's two counts, two reports of three bytes.
  constexpr UINT kPacketSize = 24 + 8 + 2 * 3;
  static_assert(kPacketSize == 38, "packet layout");
  ASSERT_EQ(size, kPacketSize);

  std::vector<BYTE> packet(size);
  ASSERT_EQ(raw_input.GetRawInputData(input, RID_INPUT, packet.data(), &size,
                                      kHeaderSize),
            kPacketSize);
  RAWINPUTHEADER header;
  std::memcpy(&header, packet.data(), sizeof header);
  EXPECT_EQ(header.dwType, RIM_TYPEHID);
  EXPECT_EQ(header.dwSize, kPacketSize);
  EXPECT_EQ(header.hDevice, kDevice);
  DWORD size_hid = 0;
  DWORD count = 0;
  std::memcpy(&size_hid, packet.data() + 24, 4);
  std::memcpy(&count, packet.data() + 28, 4);
  EXPECT_EQ(size_hid, 3u);
  EXPECT_EQ(count, 2u);
  EXPECT_EQ(std::vector<BYTE>(packet.begin() + 32, packet.end()),
            (std::vector<BYTE>{0x01, 0x10, 0x11, 0x01, 0x20, 0x21}));
}

TEST(ScriptedRawInputTest, RefusesWhatUser32WouldRefuse) {
  ScriptedRawInput raw_input;
  raw_input.devices[kDevice].preparsed = {0xAA};
  HRAWINPUT first = raw_input.Deliver(kDevice, {{0x01, 0x02}});
  HRAWINPUT second = raw_input.Deliver(kDevice, {{0x01, 0x03}});
  std::vector<BYTE> buffer(64);
  UINT size = 0;

  // A packet handle that is no longer current.
  EXPECT_EQ(
      raw_input.GetRawInputData(first, RID_INPUT, nullptr, &size, kHeaderSize),
      kFailed);
  // Another header size.
  EXPECT_EQ(raw_input.GetRawInputData(second, RID_INPUT, nullptr, &size, 16),
            kFailed);
  // A buffer smaller than the packet: fails and tells the size.
  size = 10;
  EXPECT_EQ(raw_input.GetRawInputData(second, RID_INPUT, buffer.data(), &size,
                                      kHeaderSize),
            kFailed);
  EXPECT_EQ(size, 34u);
}

TEST(ScriptedRawInputTest, HandsOutThePreparsedDataOfItsOneDevice) {
  ScriptedRawInput raw_input;
  raw_input.devices[kDevice].preparsed = {0x10, 0x20, 0x30};
  UINT size = 0;
  EXPECT_EQ(raw_input.GetRawInputDeviceInfoW(kDevice, RIDI_PREPARSEDDATA,
                                             nullptr, &size),
            0u);
  ASSERT_EQ(size, 3u);
  std::vector<BYTE> data(size);
  EXPECT_EQ(raw_input.GetRawInputDeviceInfoW(kDevice, RIDI_PREPARSEDDATA,
                                             data.data(), &size),
            3u);
  EXPECT_EQ(data, (std::vector<BYTE>{0x10, 0x20, 0x30}));

  size = 2;
  EXPECT_EQ(raw_input.GetRawInputDeviceInfoW(kDevice, RIDI_PREPARSEDDATA,
                                             data.data(), &size),
            kFailed);
  EXPECT_EQ(size, 3u);
  HANDLE other = reinterpret_cast<HANDLE>(std::uintptr_t{0x1234});
  EXPECT_EQ(raw_input.GetRawInputDeviceInfoW(other, RIDI_PREPARSEDDATA, nullptr,
                                             &size),
            kFailed);
  constexpr UINT kDeviceName = 0x20000007;  // RIDI_DEVICENAME
  EXPECT_EQ(
      raw_input.GetRawInputDeviceInfoW(kDevice, kDeviceName, nullptr, &size),
      kFailed);
}

}  // namespace
}  // namespace ostrel::test
