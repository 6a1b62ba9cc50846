// Raw Input and the HID parser played from a packet script, with every call
// the handler makes checked against the contract of the two seams: which
// packet, which buffer, which device's preparsed data, which usages, and
// that every report handed to the parser lies inside the fetched packet.
#ifndef FUZZ_SCRIPTED_PLATFORM_H_
#define FUZZ_SCRIPTED_PLATFORM_H_

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "fuzz/packet_script.h"
#include "platform/hid_parser_api.h"
#include "platform/raw_input_api.h"

namespace ostrel::fuzz {

class ScriptedPlatform final : public RawInputApi, public HidParserApi {
 public:
  // The packet that the next HandleRawInput call fetches.
  HRAWINPUT BeginPacket(const PacketScript& packet);
  // Checks what the handler's result claims against what it was given, and
  // learns the device if the handler now keeps it.
  void EndPacket(bool handled);
  // The handler forgets the device; so does this model.
  void Forget(std::uint8_t slot);

  // The id of the device being handled (discovery attempts count from 0),
  // or -1 when it has none.
  std::int32_t CurrentDeviceId() const;
  // The id of the device that the model knows in the slot, or -1.
  std::int32_t KnownDeviceId(std::uint8_t slot) const;

  BOOL RegisterRawInputDevices(const RAWINPUTDEVICE* devices, UINT count,
                               UINT entry_size) override;
  UINT GetRawInputData(HRAWINPUT input, UINT command, void* data, UINT* size,
                       UINT header_size) override;
  UINT GetRawInputDeviceInfoW(HANDLE device, UINT command, void* data,
                              UINT* size) override;

  NTSTATUS HidP_GetCaps(PHIDP_PREPARSED_DATA preparsed,
                        HIDP_CAPS* caps) override;
  NTSTATUS HidP_GetValueCaps(HIDP_REPORT_TYPE report_type,
                             HIDP_VALUE_CAPS* value_caps,
                             USHORT* value_caps_length,
                             PHIDP_PREPARSED_DATA preparsed) override;
  NTSTATUS HidP_GetButtonCaps(HIDP_REPORT_TYPE report_type,
                              HIDP_BUTTON_CAPS* button_caps,
                              USHORT* button_caps_length,
                              PHIDP_PREPARSED_DATA preparsed) override;
  ULONG HidP_MaxUsageListLength(HIDP_REPORT_TYPE report_type, USAGE usage_page,
                                PHIDP_PREPARSED_DATA preparsed) override;
  NTSTATUS HidP_GetUsageValue(HIDP_REPORT_TYPE report_type, USAGE usage_page,
                              USHORT link_collection, USAGE usage,
                              ULONG* usage_value,
                              PHIDP_PREPARSED_DATA preparsed, PCHAR report,
                              ULONG report_length) override;
  NTSTATUS HidP_GetUsages(HIDP_REPORT_TYPE report_type, USAGE usage_page,
                          USHORT link_collection, USAGE* usage_list,
                          ULONG* usage_length, PHIDP_PREPARSED_DATA preparsed,
                          PCHAR report, ULONG report_length) override;
  // Scripts hold no data items: every report carries none.
  ULONG HidP_MaxDataListLength(HIDP_REPORT_TYPE report_type,
                               PHIDP_PREPARSED_DATA preparsed) override;
  NTSTATUS HidP_GetData(HIDP_REPORT_TYPE report_type, HIDP_DATA* data_list,
                        ULONG* data_length, PHIDP_PREPARSED_DATA preparsed,
                        PCHAR report, ULONG report_length) override;
  // The script's devices have no report length, so the handler never asks
  // where their fields lie; answered anyway, these say "nowhere known", and
  // every report is compared whole.
  NTSTATUS HidP_InitializeReportForID(HIDP_REPORT_TYPE report_type,
                                      UCHAR report_id,
                                      PHIDP_PREPARSED_DATA preparsed,
                                      PCHAR report,
                                      ULONG report_length) override;
  NTSTATUS HidP_SetUsageValue(HIDP_REPORT_TYPE report_type, USAGE usage_page,
                              USHORT link_collection, USAGE usage,
                              ULONG usage_value, PHIDP_PREPARSED_DATA preparsed,
                              PCHAR report, ULONG report_length) override;
  NTSTATUS HidP_SetUsages(HIDP_REPORT_TYPE report_type, USAGE usage_page,
                          USHORT link_collection, USAGE* usage_list,
                          ULONG* usage_length, PHIDP_PREPARSED_DATA preparsed,
                          PCHAR report, ULONG report_length) override;

 private:
  // What the handler should hold for a device it has discovered.
  struct Device {
    std::int32_t id = -1;
    std::vector<BYTE> preparsed;
    std::vector<ValueCapScript> value_caps;  // as handed out
    ULONG max_usage_list_length = 0;
  };

  std::uint8_t slot() const { return packet_->device_slot % kDeviceSlots; }
  const DiscoveryScript& discovery() const { return packet_->discovery; }
  // The device whose reports are being decoded: the one just discovered, or
  // the one known before this packet.
  const Device& Decoding() const;
  void CheckDiscoveryData(PHIDP_PREPARSED_DATA preparsed) const;
  // Checks a decoder call's preparsed data and report, and returns which
  // report of the packet it is.
  std::size_t CheckReport(PHIDP_PREPARSED_DATA preparsed, PCHAR report,
                          ULONG report_length) const;
  const ReportAnswers* AnswersFor(std::size_t report_index) const;

  const PacketScript* packet_ = nullptr;
  std::uintptr_t packet_number_ = 0;
  std::vector<BYTE> packet_bytes_;
  // The handler's buffer, as it handed it to the fetch.
  const BYTE* fetched_ = nullptr;
  std::size_t fetched_size_ = 0;
  UINT fetch_result_ = 0;

  std::int32_t attempts_ = 0;
  // Discovery during the current packet.
  bool attempted_ = false;
  Device pending_;
  std::array<std::optional<Device>, kDeviceSlots> known_;
};

}  // namespace ostrel::fuzz

#endif  // FUZZ_SCRIPTED_PLATFORM_H_
